// Patch files: the raw patch image, byte for byte the System Exclusive message the instrument
// sends, so other MIDI tools read and write the same files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "patch/appendext.h"
#include "patch/codec.h"
#include "patch/patch.h"
#include "platform/dos_files.h"
#include "platform/dos_save.h"
#include "ui/kit.h"

namespace patch_module {

namespace {

// The patch file while an entry point has it open; never left open between calls. A file
// being saved is a temporary one that replaces the named file only when it is complete.
FILE* patch_file = nullptr;
dos_save_file save_file;

// Where a failure is told: a centred pop-up for the editor's commands, the caller's routine
// for the entry points that take a name of any length. Each entry point sets it.
void tell_in_popup(const char* text) { vPopMsg(-1, -1, text); }
void (*tell)(const char* text) = tell_in_popup;

const char open_failed[] = "Unable to open patch file.";
const char name_too_long[] = "Patch name is too long.";
const char read_failed[] = "Unable to read patch file.";
const char write_failed[] = "Unable to write patch file.";

// Opens the file `name` as it stands: "rb" the file itself, "wb" the temporary file that will
// replace it. A DOS name is found as the editor's names are; a host path (a command line's)
// is taken as it stands. Returns 1 on success.
int openfile(const char* name, const char* opentype, bool host_path = false)
{
    bool opened;
    if (std::strcmp(opentype, "wb") == 0) {
        opened = host_path ? dos_save_open_host(save_file, name) : dos_save_open(save_file, name);
        patch_file = save_file.stream;
    } else {
        patch_file = host_path ? host_fopen(name, opentype) : dos_fopen(name, opentype);
        opened = patch_file != nullptr;
    }
    if (!opened) {
        patch_file = nullptr;
        tell(open_failed);
        return 0;
    }
    return 1;
}

// Completes the record's name and opens that file.
int openpatch(template_struct& tp, const char* opentype)
{
    // A name that cannot take its extension inside patch_file_name is refused whole: a cut
    // name would open some other file.
    if (appendext(tp.patch_file_name, name_size, tp.default_extension) == 0) {
        tell(name_too_long);
        return 0;
    }
    return openfile(tp.patch_file_name, opentype);
}

// Reads the file into the image. The file is read into a scratch buffer first, so a file
// that fails leaves the image as it was; a shorter file fills the start of the image only, and
// of a longer one the bytes that fit the image are read and the rest is left unread, as an
// instrument's dump with trailing bytes (another message after it) still holds the patch. A
// short reply may have left the patch shorter than the image has room for: a file longer than
// the patch that fits the image is taken whole and gives the patch its length, rather than
// being cut. A file with bytes left unread is more than the patch: writing the patch over it
// would cut it, so the record says so (patch_slot -1). Returns 1 when the image was filled.
int readpatch(template_struct& tp)
{
    const int room = tp.patch_ptr == nullptr ? 0 : std::max<int>(tp.patch_capacity, 0);
    std::vector<uint8_t> data(static_cast<size_t>(room));
    size_t got = room == 0 ? 0 : std::fread(data.data(), 1, data.size(), patch_file);
    const bool more = !std::ferror(patch_file) && std::fgetc(patch_file) != EOF;
    if (std::ferror(patch_file)) {
        tell(read_failed);
        return 0;
    }
    if (got > 0)
        std::memcpy(tp.patch_ptr, data.data(), got);
    if (static_cast<int>(got) > tp.patch_lng)
        tp.patch_lng = static_cast<int16_t>(got);
    tp.patch_slot = more ? -1 : 0;
    return 1;
}

// Writes the image. Returns 1 when every byte was handed to the file.
int writepatch(const template_struct& tp)
{
    const int limit = image_limit(tp);
    if (limit == 0)
        return 1;
    return std::fwrite(tp.patch_ptr, 1, static_cast<size_t>(limit), patch_file) ==
           static_cast<size_t>(limit);
}

void closepatch()
{
    if (patch_file != nullptr && patch_file != save_file.stream)
        std::fclose(patch_file);
    patch_file = nullptr;
}

// Reads the open file into the image and unpacks it into the fields; 1 when it did, and the
// patch is then loaded.
int readopened(template_struct& tp)
{
    int read = readpatch(tp);
    closepatch();
    if (!read)
        return 0;
    kP_copy_patch_to_screen(&tp);
    tp.patch_loaded = 1;
    return 1;
}

// Packs the fields and writes them to the open temporary file, which then replaces the
// target. The old file is replaced only when every byte has reached the disk; a full disk or
// a failed write leaves it as it was and is reported rather than passed for a save.
int writeopened(template_struct& tp)
{
    kP_copy_screen_to_patch(&tp);
    bool written = writepatch(tp) == 1;
    patch_file = nullptr;
    if (written && dos_save_commit(save_file))
        return 1;
    dos_save_abort(save_file);
    tell(write_failed);
    return 0;
}

}  // namespace

}  // namespace patch_module

int kP_open_patch(template_struct* tp)
{
    using namespace patch_module;
    template_ptr = tp;
    tell = tell_in_popup;
    tp->patch_loaded = 0;
    tp->patch_slot = 0;
    if (!openpatch(*tp, "rb"))
        return 0;
    return readopened(*tp);
}

void kP_save_patch(template_struct* tp)
{
    using namespace patch_module;
    template_ptr = tp;
    tell = tell_in_popup;
    if (openpatch(*tp, "wb"))
        writeopened(*tp);
}

int kP_open_patch_named(template_struct* tp, const char* name, void (*report)(const char*))
{
    using namespace patch_module;
    template_ptr = tp;
    tell = report != nullptr ? report : tell_in_popup;
    tp->patch_loaded = 0;
    tp->patch_slot = 0;
    return openfile(name, "rb", true) && readopened(*tp);
}

int kP_save_patch_named(template_struct* tp, const char* name, void (*report)(const char*))
{
    using namespace patch_module;
    template_ptr = tp;
    tell = report != nullptr ? report : tell_in_popup;
    return openfile(name, "wb", true) && writeopened(*tp);
}

int kP_read_patch_stream(template_struct* tp, FILE* file, void (*report)(const char*))
{
    using namespace patch_module;
    template_ptr = tp;
    tell = report != nullptr ? report : tell_in_popup;
    tp->patch_loaded = 0;
    patch_file = file;
    const int read = readpatch(*tp);
    patch_file = nullptr;
    if (!read)
        return 0;
    kP_copy_patch_to_screen(tp);
    tp->patch_loaded = 1;
    return 1;
}

int kP_write_patch_stream(template_struct* tp, FILE* file, void (*report)(const char*))
{
    using namespace patch_module;
    template_ptr = tp;
    tell = report != nullptr ? report : tell_in_popup;
    kP_copy_screen_to_patch(tp);
    patch_file = file;
    const bool written = writepatch(*tp) == 1 && std::fflush(file) == 0;
    patch_file = nullptr;
    if (!written)
        tell(write_failed);
    return written ? 1 : 0;
}
