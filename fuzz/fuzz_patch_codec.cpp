// Unpacking and packing with templates made from the fuzz input: any layout, any field table,
// any lengths. Every buffer has exactly its size, so a read or write past one is caught.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "patch/codec.h"
#include "patch/patch.h"

namespace {

using fuzz::reader;

const char* const codes[] = {"A1", "A2", "HX", "HR", "CO", "CS", "AN", "NR", "CN"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, size};
    template_struct t{};
    const int capacity = in.byte() | ((in.byte() & 1) << 8);
    const int fields = in.byte() % 48;
    const int entries = in.byte() % 64;
    t.patch_capacity = static_cast<int16_t>(capacity);
    // Mostly the whole image, sometimes a shorter or a longer length than was allocated.
    uint8_t how = in.byte();
    t.patch_lng = how < 200 ? t.patch_capacity : in.word();

    auto image = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity));
    auto fsa = std::make_unique<screen_field_struct[]>(static_cast<size_t>(fields) + 1);
    auto rsa = std::make_unique<record_field_struct[]>(static_cast<size_t>(entries) + 1);
    t.patch_ptr = capacity > 0 ? image.get() : nullptr;
    t.fsa = fsa.get();
    t.fcnt = static_cast<int16_t>(fields);
    t.rsa = rsa.get();
    t.rcnt = static_cast<int16_t>(entries);

    for (int f = 0; f <= fields; ++f) {
        screen_field_struct& fd = fsa[f];
        fd.fl = in.byte() % 4 == 0 ? in.word() : static_cast<int16_t>(in.byte() % 24);
        fd.fnum = in.word();
        // The text need not be terminated: a store copies only its first fl characters.
        for (char& c : fd.falp)
            c = static_cast<char>(in.byte());
    }
    for (int r = 0; r <= entries; ++r) {
        record_field_struct& re = rsa[r];
        uint8_t kind = in.byte();
        const char* code = codes[kind % 9];
        re.rt[0] = kind < 240 ? code[0] : static_cast<char>(in.byte());
        re.rt[1] = kind < 240 ? code[1] : static_cast<char>(in.byte());
        re.rt[2] = kind < 250 ? '\0' : static_cast<char>(in.byte());
        bool small = in.byte() < 220;
        re.ro = small ? static_cast<int16_t>(in.byte() | ((in.byte() & 1) << 8)) : in.word();
        re.rl = static_cast<int16_t>(small ? in.byte() % 4 : in.word());
        re.rd1 = small ? static_cast<int16_t>(in.byte() % 50) : in.word();
        re.rd2 = small ? static_cast<int16_t>(in.byte() % 8) : in.word();
        re.rd3 = in.word();
        re.rd4 = in.word();
    }
    for (int i = 0; i < capacity; ++i)
        image[i] = in.byte();

    kP_copy_patch_to_screen(&t);
    kP_copy_screen_to_patch(&t);
    kP_copy_patch_to_screen(&t);
    return 0;
}
