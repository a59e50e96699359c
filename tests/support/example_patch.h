// A patch image of the example instrument shipped in templates/EXAMPLE.TEM: F0 7D, ten
// characters of voice name (blank-filled), waveform, cutoff, zeros, F7 at byte 19.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo_test {

inline std::vector<uint8_t> example_patch(const std::string& name, int waveform, int cutoff)
{
    std::vector<uint8_t> image(20, 0);
    image[0] = 0xF0;
    image[1] = 0x7D;
    for (size_t i = 0; i < 10; ++i)
        image[2 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
    image[12] = static_cast<uint8_t>(waveform);
    image[13] = static_cast<uint8_t>(cutoff);
    image[19] = 0xF7;
    return image;
}

}  // namespace kelvo_test
