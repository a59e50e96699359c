// Library files of any bytes read as banks: every slot's values, each slot taken out and put
// back, and a bank made of a slot. The template is a shipped one with a bank, or one made from
// the input (its bank section too), so that neither a file nor a template can make the
// librarian read or write past a buffer, loop without end or ask for memory without bound.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "fuzz/fuzz_support.h"
#include "template/template_record.h"

namespace {

const char* const shipped[] = {"DX7.TEM",  "DX21.TEM",   "K4.TEM",    "K1.TEM",
                               "D110.TEM", "DW8000.TEM", "MATRIX.TEM"};
constexpr size_t shipped_count = sizeof shipped / sizeof shipped[0];

// Loaded once: loading them for every input would be most of the run.
template_struct* shipped_template(size_t k)
{
    static template_struct loaded[shipped_count];
    static bool tried[shipped_count];
    if (!tried[k]) {
        tried[k] = true;
        const std::string path = std::string(KELVO_TEMPLATES_DIR) + "/" + shipped[k];
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            template_module::load_template_stream(loaded[k], f, nullptr, 1);
            std::fclose(f);
        }
    }
    return loaded[k].template_loaded ? &loaded[k] : nullptr;
}

void exercise(const template_struct& t, const std::vector<uint8_t>& file)
{
    const bank::bank_contents c = bank::read_bank(t, file.data(), file.size());
    std::vector<uint8_t> merged = file;
    for (size_t k = 0; k < c.slots.size() && k < 256; ++k) {
        const int n = static_cast<int>(k);
        (void)bank::slot_name(t, bank::slot_values(t, file.data(), c.slots[k]));
        const std::vector<uint8_t> single = bank::extract_slot(t, file.data(), c.slots[k]);
        if (single.empty())
            continue;
        bank::merge_slot(t, merged, c.slots[k], n, single);
        if (k == 0)
            (void)bank::create_bank(t, single);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::reader in{data, size};
    const uint8_t how = in.byte();
    if (how < 200) {
        const template_struct* t = shipped_template(how % shipped_count);
        if (t != nullptr)
            exercise(*t, std::vector<uint8_t>(in.data, in.data + in.size));
        return 0;
    }
    // A template of the input's first part, the file of the rest.
    const size_t template_size = static_cast<size_t>(static_cast<uint16_t>(in.word())) % 4096;
    const size_t taken = template_size < in.size ? template_size : in.size;
    std::vector<uint8_t> text(in.data, in.data + taken);
    std::vector<uint8_t> file(in.data + taken, in.data + in.size);
    template_struct t{};
    if (FILE* f = fmemopen(text.data(), text.size() == 0 ? 1 : text.size(), "r")) {
        template_module::load_template_stream(t, f, nullptr, 1);
        std::fclose(f);
    }
    if (t.template_loaded) {
        exercise(t, file);
        template_module::free_template(t);
    }
    return 0;
}
