// Whatever bytes a template file holds, the loader must neither crash, hang, touch memory
// outside its buffers nor leak: each input is written to a file, loaded without a window, and
// given back, once as it comes and once more with one of its allocations refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "template/template.h"
#include "template/template_alloc.h"

static char file_name[name_size];  // "/tmp/KFxxxxxx/F.TEM": an upper-case name opens as is
static char dir_name[name_size];

static void remove_files()
{
    std::remove(file_name);
    rmdir(dir_name);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::snprintf(dir_name, sizeof dir_name, "/tmp/KF%06X",
                  static_cast<unsigned>(getpid()) & 0xFFFFFFu);
    mkdir(dir_name, 0700);
    std::snprintf(file_name, sizeof file_name, "%s/F.TEM", dir_name);
    std::atexit(remove_files);
    return 0;
}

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

static int load_once(size_t size, long fail_at)
{
    template_struct t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.template_file_name, file_name);
    template_alloc_fail_at(fail_at);
    int loaded = kT_load_template_quiet(&t, nullptr, size % 2 == 0);
    long allocations = template_alloc_count();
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
    FILE* f = std::fopen(file_name, "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    int allocations = load_once(size, 0);
    if (allocations > 0) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < size; i++)
            h = (h ^ data[i]) * 16777619u;
        load_once(size, static_cast<long>(h % static_cast<uint32_t>(allocations)) + 1);
    }
    return 0;
}
