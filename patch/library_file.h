// Library files: patch files holding a bank, read and written whole. A library is read as it
// stands on the disk and written through the same save as a patch, so a failed write leaves
// the old library as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The most a library file may hold. Banks are a few kilobytes; a longer file is no library
// and is not read into memory whole.
constexpr size_t library_limit = 4u << 20;

// Reads the file `name` (a DOS name, used as it stands) whole into `bytes`. Returns 1 when it
// did; 0 when the file cannot be opened or read, or holds more than library_limit bytes, which
// is told to `report` (a centred pop-up when null), `bytes` then empty.
int kP_read_library(const char* name, std::vector<uint8_t>& bytes,
                    void (*report)(const char* text) = nullptr);

// Writes `bytes` as the file `name`, replacing it only once every byte is on the disk. Returns
// 1 when it did; 0 when it failed, told to `report` as above, the old file then untouched.
int kP_write_library(const char* name, const std::vector<uint8_t>& bytes,
                     void (*report)(const char* text) = nullptr);
