// Reading which request a patch answers, with a template made from the fuzz input (any layout,
// any dump request entries, any field table) and a patch of any length after it. The patch
// and every table have exactly their size, so a read past one is caught.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "instrument/patch_key.h"

namespace {

using fuzz::reader;

// A small offset mostly, now and then any 16-bit number.
int16_t offset(reader& in)
{
    return in.byte() < 220 ? static_cast<int16_t>(in.byte() % 40) : in.word();
}

const char* const record_codes[] = {"A1", "A2", "HX", "HR", "CO", "CS", "ZZ", "AN", "NR", "CN"};
const char* const request_codes[] = {"HX", "HR", "CO", "CS", "ZZ"};

void put_code(char (&to)[3], const char* code)
{
    to[0] = code[0];
    to[1] = code[1];
    to[2] = '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, size};
    template_struct t{};
    const int fields = in.byte() % 16;
    const int entries = in.byte() % 24;
    const int requests = in.byte() % 12;
    auto fsa = std::make_unique<screen_field_struct[]>(static_cast<size_t>(fields) + 1);
    auto rsa = std::make_unique<record_field_struct[]>(static_cast<size_t>(entries) + 1);
    auto dsa = std::make_unique<dump_req_struct[]>(static_cast<size_t>(requests) + 1);
    t.fsa = fsa.get();
    t.fcnt = static_cast<int16_t>(fields);
    t.rsa = rsa.get();
    t.rcnt = static_cast<int16_t>(entries);
    t.dsa = dsa.get();
    t.dcnt = static_cast<int16_t>(requests);
    t.dump_req_lng = offset(in);

    for (int f = 1; f <= fields; ++f)
        fsa[f].fl = in.byte() < 240 ? static_cast<int16_t>(in.byte() % 24) : in.word();
    for (int r = 1; r <= entries; ++r) {
        record_field_struct& re = rsa[r];
        put_code(re.rt, record_codes[in.byte() % 10]);
        re.ro = offset(in);
        re.rl = static_cast<int16_t>(in.byte() < 240 ? in.byte() % 4 : in.word());
        re.rd1 = static_cast<int16_t>(in.byte() < 240 ? in.byte() % 20 : in.word());
        re.rd2 = static_cast<int16_t>(in.byte() % 8);
        re.rd3 = in.word();
    }
    std::vector<int16_t> fallback;
    for (int d = 1; d <= requests; ++d) {
        dump_req_struct& de = dsa[d];
        put_code(de.dt, request_codes[in.byte() % 5]);
        de.dof = offset(in);
        de.dl = static_cast<int16_t>(in.byte() < 240 ? in.byte() % 4 : in.word());
        de.dd1 = static_cast<int16_t>(in.byte() % 8);
        de.dd2 = in.word();
        // The field that carries the answer: mostly none, now and then any number.
        const uint8_t carrier = in.byte();
        de.dd3 = carrier < 160 ? 0 : carrier < 240 ? static_cast<int16_t>(carrier % 20) : in.word();
        if (in.byte() & 1)
            fallback.push_back(in.word());
    }

    std::vector<uint8_t> patch(in.data, in.data + in.size);
    instrument::BankKey key = instrument::patch_key(t, patch.empty() ? nullptr : patch.data(),
                                                    static_cast<int>(patch.size()), fallback);
    size_t prompted = 0;
    for (int d = 1; d <= requests; ++d)
        prompted += dsa[d].dt[0] != 'C';
    if (key.size() != prompted)
        __builtin_trap();  // one answer for every prompted entry
    return 0;
}
