// Library files for the command line's bank subcommands: read whole, and written with the
// program's save, which replaces a file only once the new one is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The file's bytes (standard input's for "-"); false, the reason told on standard error, when
// it cannot be read, is no regular file or is larger than any bank (16 MiB); `quiet` tells
// nothing.
bool read_library(const std::string& path, std::vector<uint8_t>& bytes, bool quiet = false);
// Saves the bytes over `path`, a host path as it stands ("-": standard output); false, the
// reason told, when the save failed.
bool write_library(const std::string& path, const std::vector<uint8_t>& bytes);

// SLOT as the user gives it (from 1) to the slot's index, or -1 when it is no number from 1 to
// `slots`; the refusal is told.
int slot_index(const std::string& word, int slots, const std::string& file);

}  // namespace cli
