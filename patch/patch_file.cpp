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

const char open_failed[] = "Unable to open patch file.";
const char name_too_long[] = "Patch name is too long.";
const char read_failed[] = "Unable to read patch file.";
const char write_failed[] = "Unable to write patch file.";

// Completes the name and opens the file: "rb" the file itself, "wb" the temporary file that
// will replace it. Returns 1 on success.
int openpatch(const char* opentype)
{
    template_struct* tp = template_ptr;
    // A name that cannot take its extension inside patch_file_name is refused whole: a cut
    // name would open some other file.
    if (appendext(tp->patch_file_name, name_size, tp->default_extension) == 0) {
        vPopMsg(-1, -1, name_too_long);
        return 0;
    }
    bool opened;
    if (std::strcmp(opentype, "wb") == 0) {
        opened = dos_save_open(save_file, tp->patch_file_name);
        patch_file = save_file.stream;
    } else {
        patch_file = dos_fopen(tp->patch_file_name, opentype);
        opened = patch_file != nullptr;
    }
    if (!opened) {
        patch_file = nullptr;
        vPopMsg(-1, -1, open_failed);
        return 0;
    }
    return 1;
}

// Reads the file into the image. The file is read into a scratch buffer first, so a file
// that fails leaves the image as it was; a shorter file fills the start of the image only, and
// of a longer one the bytes that fit the image are read and the rest is left unread, as an
// instrument's dump with trailing bytes (another message after it) still holds the patch. A
// short reply may have left the patch shorter than the image has room for: a file longer than
// the patch that fits the image is taken whole and gives the patch its length, rather than
// being cut. Returns 1 when the image was filled.
int readpatch()
{
    template_struct* tp = template_ptr;
    const int room = tp->patch_ptr == nullptr ? 0 : std::max<int>(tp->patch_capacity, 0);
    std::vector<uint8_t> data(static_cast<size_t>(room));
    size_t got = room == 0 ? 0 : std::fread(data.data(), 1, data.size(), patch_file);
    if (std::ferror(patch_file)) {
        vPopMsg(-1, -1, read_failed);
        return 0;
    }
    if (got > 0)
        std::memcpy(tp->patch_ptr, data.data(), got);
    if (static_cast<int>(got) > tp->patch_lng)
        tp->patch_lng = static_cast<int16_t>(got);
    return 1;
}

// Writes the image. Returns 1 when every byte was handed to the file.
int writepatch()
{
    const int limit = image_limit();
    if (limit == 0)
        return 1;
    return std::fwrite(template_ptr->patch_ptr, 1, static_cast<size_t>(limit), patch_file) ==
           static_cast<size_t>(limit);
}

void closepatch()
{
    if (patch_file != nullptr && patch_file != save_file.stream)
        std::fclose(patch_file);
    patch_file = nullptr;
}

}  // namespace

}  // namespace patch_module

int kP_open_patch(template_struct* tp)
{
    using namespace patch_module;
    template_ptr = tp;
    tp->patch_loaded = 0;
    if (!openpatch("rb"))
        return 0;
    int read = readpatch();
    closepatch();
    if (!read)
        return 0;
    loadpatch();
    tp->patch_loaded = 1;
    return 1;
}

void kP_save_patch(template_struct* tp)
{
    using namespace patch_module;
    template_ptr = tp;
    if (!openpatch("wb"))
        return;
    storepatch();
    // The old file is replaced only when every byte has reached the disk; a full disk or a
    // failed write leaves it as it was and is reported rather than passed for a save.
    bool written = writepatch() == 1;
    patch_file = nullptr;
    if (written && dos_save_commit(save_file))
        return;
    dos_save_abort(save_file);
    vPopMsg(-1, -1, write_failed);
}
