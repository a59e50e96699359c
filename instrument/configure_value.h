// The text form in which a DSSI engine of the DX7 takes a block of voice bytes through its
// configure call: "<count> <characters> <sum>", the bytes (seven bits each) written as one bit
// stream, most significant bit first, six bits a character of A-Z a-z 0-9 + /.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace instrument {

std::string seven_in_six(const uint8_t* bytes, size_t n);

}  // namespace instrument
