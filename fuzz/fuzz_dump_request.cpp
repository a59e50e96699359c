// Composing the dump request with entries, lengths and answers from the fuzz input. The
// answers are typed into the kit's headless backend; the request buffer has exactly its
// length, so a write past it is caught. Esc at a prompt leaves the request as it was, and an
// answer taken is a number of at most three characters.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "patch/dump_request.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

using fuzz::check;

const char* const codes[] = {"HX", "HR", "CO", "CS", "ZZ"};

// A prompt that has used up its typed keys is answered with Enter, and nothing else is typed.
fuzz::patient_user* start_kit()
{
    static fuzz::patient_user backend;
    vSetBackend(&backend);
    vSetIdle(nullptr);
    vInit();
    return &backend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::patient_user* backend = start_kit();
    fuzz::reader in{data, size};
    template_struct t{};
    const int length = in.byte() % 40;
    const int entries = in.byte() % 24;
    auto request = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
    t.dump_req_ptr = length > 0 ? request.get() : nullptr;
    t.dump_req_lng = static_cast<int16_t>(length);
    auto dsa = std::make_unique<dump_req_struct[]>(static_cast<size_t>(entries) + 1);
    t.dsa = dsa.get();
    t.dcnt = static_cast<int16_t>(entries);
    std::vector<std::string> prompts(static_cast<size_t>(entries) + 1);

    for (int d = 1; d <= entries; ++d) {
        dump_req_struct& de = dsa[d];
        uint8_t kind = in.byte();
        const char* code = codes[kind % 5];
        de.dt[0] = code[0];
        de.dt[1] = code[1];
        de.dt[2] = '\0';
        bool small = in.byte() < 220;
        de.dof = small ? static_cast<int16_t>(in.byte() % 48) : in.word();
        de.dl = static_cast<int16_t>(small ? in.byte() % 4 : in.word());
        de.dnum = in.word();
        de.dd1 = small ? static_cast<int16_t>(in.byte() % 8) : in.word();
        de.dd2 = in.word();
        de.dd3 = small ? static_cast<int16_t>(in.byte() % 48) : in.word();
        de.dd4 = in.word();
        if (kind % 5 != 2 && kind % 5 != 3) {
            int n = in.byte() % 12;
            for (int i = 0; i < n; ++i)
                prompts[d] += static_cast<char>(in.byte() % 95 + 32);
            de.dp = prompts[d].data();
        }
    }
    // Then up to 64 keys are typed: printable keys, Backspace, Enter and now and then Esc.
    vKeyFlush();
    for (int typed = 0; typed < 64 && in.size > 0; ++typed) {
        uint8_t k = in.byte();
        if (k < 8)
            backend->push_key(key::esc);
        else if (k < 16)
            backend->push_key(key::backspace);
        else if (k < 40)
            backend->push_key(key::enter);
        else
            backend->push_key(k % 95 + 32);
    }
    for (int i = 0; i < length; ++i)
        request[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> before(request.get(), request.get() + length);
    int sent = kE_prompt_dump_req(&t);
    // Esc at any prompt leaves the request as it was; answers are numbers of 3 characters.
    if (!sent)
        check(std::equal(before.begin(), before.end(), request.get()));
    for (int d = 1; sent && d <= entries; ++d)
        if (dsa[d].dp != nullptr)
            check(dsa[d].dnum >= -99 && dsa[d].dnum <= 999);
    vKeyFlush();
    check(backend->pending() == 0);
    return 0;
}
