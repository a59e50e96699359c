// Opening a patch file whatever it holds, with each shipped template. The file fills the start
// of the image with its bytes, as many as the image holds, leaves the rest of the image as it
// was and gives a patch no longer than the image; the fields then hold what their widths allow. The
// first byte chooses the template, the second how long the patch the editor holds is (the
// template's, or cut short as a short reply leaves it); the rest is the file, kept in memory-backed
// storage where there is some.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "patch/patch.h"
#include "template/template.h"
#include "ui/kit.h"

namespace {

using fuzz::check;

const char* const shipped[] = {"EXAMPLE.TEM", "DX7.TEM",  "K1.TEM",     "K4.TEM",
                               "K4F.TEM",     "D110.TEM", "D110P2.TEM", "D110P3.TEM",
                               "D110P4.TEM",  "DX21.TEM", "DW8000.TEM"};
constexpr int shipped_count = static_cast<int>(std::size(shipped));

template_struct templates[shipped_count];
// The file is opened by a short name in a folder of its own, made the working folder while it
// is opened, as the editor opens patches by the names typed in its 19-character field.
const char file_name[] = "P.SYX";
char folder[64];
char path[96];
int folder_fd = -1;
int home_fd = -1;
int file_fd = -1;

void remove_file()
{
    unlink(path);
    rmdir(folder);
}

void load_templates()
{
    for (int i = 0; i < shipped_count; ++i) {
        std::string file = std::string(KELVO_TEMPLATES_DIR) + "/" + shipped[i];
        FILE* f = std::fopen(file.c_str(), "r");
        check(f != nullptr && kT_load_template_stream(&templates[i], f, nullptr, 1) == 1);
        std::fclose(f);
    }
}

// /dev/shm keeps the file in memory; /tmp serves where there is none.
void make_file()
{
    struct stat st;
    bool shm = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode);
    std::snprintf(folder, sizeof folder, "%s/kelvo-fuzz-XXXXXX", shm ? "/dev/shm" : "/tmp");
    check(mkdtemp(folder) != nullptr);
    std::snprintf(path, sizeof path, "%s/%s", folder, file_name);
    file_fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(file_fd >= 0 && folder_fd >= 0 && home_fd >= 0);
    std::atexit(remove_file);
}

void start()
{
    static fuzz::patient_user screen;
    vSetBackend(&screen);
    vInit();
    load_templates();
    make_file();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (start(), true);
    (void)started;
    fuzz::reader in{data, size};
    template_struct& t = templates[in.byte() % shipped_count];
    const int16_t lng = t.patch_capacity;
    uint8_t cut = in.byte();
    t.patch_lng = cut < 128 ? lng : static_cast<int16_t>(cut % (lng + 1));
    const int16_t held = t.patch_lng;

    check(ftruncate(file_fd, 0) == 0);
    check(pwrite(file_fd, in.data, in.size, 0) == static_cast<ssize_t>(in.size));
    std::strcpy(t.patch_file_name, file_name);
    std::vector<uint8_t> before(t.patch_ptr, t.patch_ptr + lng);

    check(fchdir(folder_fd) == 0);
    int opened = kP_open_patch(&t);
    check(fchdir(home_fd) == 0);
    check(opened == 1);
    check(t.patch_lng >= 0 && t.patch_lng <= t.patch_capacity);
    const size_t taken = std::min(in.size, static_cast<size_t>(lng));
    check(std::memcmp(t.patch_ptr, in.data, taken) == 0);
    check(std::memcmp(t.patch_ptr + taken, before.data() + taken, lng - taken) == 0);
    check(t.patch_lng == std::max<int>(held, static_cast<int>(taken)));
    for (int f = 1; f <= t.fcnt; ++f)
        check(strnlen(t.fsa[f].falp, sizeof t.fsa[f].falp) <= static_cast<size_t>(t.fsa[f].fl));
    vKeyFlush();
    return 0;
}
