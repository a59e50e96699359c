// Whatever bytes a template file holds, the loader must neither crash, hang, touch memory
// outside its buffers nor leak: each input is loaded without a window from an in-memory file
// (the loader reads it exactly as it reads a file on disk, two passes with a rewind between),
// and given back, once as it comes and once more with one of its allocations refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "template/template.h"
#include "template/template_alloc.h"

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

// What every other module relies on after a load.
static void check_record(const template_struct& t)
{
    check(t.patch_lng >= 0 && t.patch_lng <= t.patch_capacity);
    check(t.dump_req_lng >= 0);
    check((t.dump_req_lng > 0) == (t.dump_req_ptr != nullptr));
    for (int i = 0; i <= t.fcnt; i++) {
        const screen_field_struct& f = t.fsa[i];
        check(f.fl >= 0 && f.fl <= max_field_length);
        if (f.fv != nullptr) {
            check(f.fv->vn >= 0 && f.fv->vn <= max_valid_pairs);  // a list may be empty
            check(f.fv->vt[f.fv->vn] == nullptr);
            for (int k = 0; k < f.fv->vn; k++)
                check(std::strlen(f.fv->vt[k]) < value_size);
        }
    }
    for (int i = 1; i <= t.dcnt; i++)
        if (t.dsa[i].dp != nullptr)
            check(std::strlen(t.dsa[i].dp) < text_size);
}

static int load_once(const uint8_t* data, size_t size, long fail_at)
{
    // A read-only memory file never writes to its buffer.
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (file == nullptr)
        std::abort();
    template_struct t;
    std::memset(&t, 0, sizeof t);
    template_alloc_fail_at(fail_at);
    int loaded = kT_load_template_stream(&t, file, nullptr, size % 2 == 0);
    long allocations = template_alloc_count();
    std::fclose(file);
    if (loaded) {
        check_record(t);
        kT_free_template(&t);
    }
    template_alloc_fail_at(0);
    check(template_alloc_live() == 0);
    return loaded ? static_cast<int>(allocations) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int allocations = load_once(data, size, 0);
    if (allocations > 0) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < size; i++)
            h = (h ^ data[i]) * 16777619u;
        load_once(data, size, static_cast<long>(h % static_cast<uint32_t>(allocations)) + 1);
    }
    return 0;
}
