/*
 * Moves whole library files between memory and the disk or the standard streams, and turns a
 * user's slot number into an index. Reading gathers the bytes in chunks up to a fixed limit;
 * writing to a path goes through a save that is either committed or aborted. Unless a read is
 * asked to be quiet, failures are told here, so callers only pass the result on.
 */
#include "cli/bank_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/session.h"
#include "platform/dos_files.h"
#include "platform/dos_save.h"

namespace cli {

namespace {

constexpr long largest_library = 16L << 20;

}  // namespace

bool read_library(const std::string& path, std::vector<uint8_t>& bytes, bool quiet)
{
    const bool standard = path == "-";
    // Only a regular file is opened: a FIFO or a device would hold the command forever.
    FILE* f = standard ? stdin : host_fopen(path, "rb");
    if (f == nullptr) {
        if (!quiet)
            complain(path + ": " + dos_with_reason("Unable to open patch file.", errno));
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Stops at the first chunk past the limit, so an endless input cannot fill the memory; the
        // size is judged again below, after the read error.
        if (static_cast<long>(bytes.size()) > largest_library)
            break;
    }
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    const int why = errno;
    if (!standard)
        std::fclose(f);
    if (failed) {
        if (!quiet)
            complain(path + ": Unable to read patch file: " + std::strerror(why));
        return false;
    }
    if (static_cast<long>(bytes.size()) > largest_library) {
        if (!quiet)
            complain(path + ": the file is larger than any bank (16 MiB)");
        return false;
    }
    return true;
}

bool write_library(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Standard output is checked once the command has written all it writes.
    if (path == "-")
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    // A command line's path is taken as it stands, not as a DOS name (no case matching).
    dos_save_file out;
    if (!dos_save_open_host(out, path)) {
        complain(path + ": " + dos_with_reason("Unable to open patch file.", errno));
        return false;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out.stream) == bytes.size();
    if (written && dos_save_commit(out))
        return true;
    // Kept before the abort, so that the reason told is the one for the failed write or commit.
    const int why = errno;
    dos_save_abort(out);
    complain(path + ": Unable to write patch file: " + std::strerror(why));
    return false;
}

int slot_index(const std::string& word, int slots, const std::string& file)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a number: "12x" stops at the x. An empty word needs its own test, as
    // its end is already the null, and errno shows a number too large for a long.
    if (word.empty() || *end != '\0' || errno != 0 || n < 1 || n > slots) {
        complain(file + ": no slot " + word + ": the file holds " + std::to_string(slots) +
                 (slots == 1 ? " slot" : " slots") + ", numbered from 1");
        return -1;
    }
    return static_cast<int>(n - 1);
}

}  // namespace cli
