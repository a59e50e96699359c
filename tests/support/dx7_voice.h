// The DX7's "INIT VOICE", a real single-voice dump, under another name: its 10-character name
// at 151 replaced and the checksum over 6..160 at 161 made right again, so that tests can tell
// two voices apart by the name they show.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kelvo_test {

inline std::vector<uint8_t> dx7_voice(const std::string& name)
{
    std::vector<uint8_t> v =
        file_bytes(std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx");
    if (v.size() != 163)
        return v;
    for (size_t i = 0; i < 10; ++i)
        v[151 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
    int sum = 0;
    for (size_t off = 6; off <= 160; ++off)
        sum += v[off];
    v[161] = static_cast<uint8_t>((128 - sum % 128) % 128);
    return v;
}

}  // namespace kelvo_test
