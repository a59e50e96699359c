#include "patch/library_file.h"

#include <cstdio>

#include "platform/dos_files.h"
#include "platform/dos_save.h"
#include "ui/kit.h"

namespace {

// The same words as a single patch file's failures: to the user a library is a patch file.
const char open_failed[] = "Unable to open patch file.";
const char read_failed[] = "Unable to read patch file.";
const char write_failed[] = "Unable to write patch file.";
const char too_large[] = "That file is too large to be a library.";

void tell(void (*report)(const char*), const char* text)
{
    if (report != nullptr)
        report(text);
    else
        vPopMsg(-1, -1, text);
}

}  // namespace

int kP_read_library(const char* name, std::vector<uint8_t>& bytes, void (*report)(const char*))
{
    bytes.clear();
    FILE* file = dos_fopen(name, "rb");
    if (file == nullptr) {
        tell(report, open_failed);
        return 0;
    }
    // Read a piece at a time, so that a file that is too large is told without reading it all.
    std::vector<uint8_t> data;
    uint8_t piece[16384];
    size_t got = 0;
    while (data.size() <= library_limit && (got = std::fread(piece, 1, sizeof piece, file)) > 0)
        data.insert(data.end(), piece, piece + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        tell(report, read_failed);
        return 0;
    }
    if (data.size() > library_limit) {
        tell(report, too_large);
        return 0;
    }
    bytes = std::move(data);
    return 1;
}

int kP_write_library(const char* name, const std::vector<uint8_t>& bytes,
                     void (*report)(const char*))
{
    dos_save_file save;
    if (!dos_save_open(save, name)) {
        tell(report, open_failed);
        return 0;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), save.stream) == bytes.size();
    if (written && dos_save_commit(save))
        return 1;
    dos_save_abort(save);
    tell(report, write_failed);
    return 0;
}
