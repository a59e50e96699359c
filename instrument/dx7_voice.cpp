/*
 * Converts between three forms of a DX7 voice: the single dump, the bare parameter array and the
 * packed bank form. The array is the middle form: dx7_voice_of and unpack_dx7_voice produce it,
 * and dx7_single wraps it in header and checksum. Callers test a message with is_dx7_single before
 * dx7_voice_of, which copies without checking.
 */
#include "instrument/dx7_voice.h"

#include <algorithm>

namespace instrument {

namespace {

constexpr uint8_t header[] = {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B};
constexpr size_t checksum_at = dx7_parameters_at + dx7_parameters;
constexpr size_t operators = 6;
constexpr size_t packed_operator = 17;
constexpr size_t single_operator = 21;

// Makes parameters plus checksum a multiple of 128: a sum of 130 gives 126, together 256.
uint8_t checksum(const uint8_t* parameters)
{
    unsigned sum = 0;
    for (size_t i = 0; i < dx7_parameters; ++i)
        sum += parameters[i];
    return static_cast<uint8_t>((0u - sum) & 0x7Fu);
}

}  // namespace

bool is_dx7_single(const uint8_t* msg, size_t n)
{
    if (msg == nullptr || n != dx7_single_length || msg[n - 1] != 0xF7)
        return false;
    // The channel is the low nibble of byte 2; the rest of the header is fixed.
    for (size_t i = 0; i < sizeof header; ++i)
        if ((i == 2 ? msg[i] & 0xF0 : msg[i]) != header[i])
            return false;
    // The range covers the checksum byte too, hence the + 1.
    const uint8_t* p = msg + dx7_parameters_at;
    if (std::any_of(p, p + dx7_parameters + 1, [](uint8_t b) { return b > 0x7F; }))
        return false;
    return msg[checksum_at] == checksum(p);
}

Dx7Voice dx7_voice_of(const uint8_t* msg)
{
    Dx7Voice v{};
    std::copy(msg + dx7_parameters_at, msg + dx7_parameters_at + dx7_parameters, v.begin());
    return v;
}

std::vector<uint8_t> dx7_single(const Dx7Voice& voice, int channel)
{
    std::vector<uint8_t> msg(header, header + sizeof header);
    // Only the low four bits are kept, so channel 16 becomes 0.
    msg[2] = static_cast<uint8_t>(channel & 0x0F);
    for (uint8_t b : voice)
        msg.push_back(b & 0x7F);
    // Summed over the masked bytes in msg, not over voice, so the checksum fits what is sent.
    msg.push_back(checksum(msg.data() + dx7_parameters_at));
    msg.push_back(0xF7);
    return msg;
}

// Reads 128 bytes at packed, unchecked. Operators keep their order; each grows from 17 bytes to 21
// as shared bytes are split.
Dx7Voice unpack_dx7_voice(const uint8_t* packed)
{
    Dx7Voice v{};
    for (size_t j = 0; j < operators; ++j) {
        const uint8_t* op = packed + packed_operator * j;
        uint8_t* out = v.data() + single_operator * j;
        std::copy(op, op + 11, out);  // rates, levels, break point, depths
        out[11] = op[11] & 0x03;
        out[12] = (op[11] >> 2) & 0x03;
        out[13] = op[12] & 0x07;
        // Byte 12 holds two values that lie apart in the single form: 0x2B gives 3 at 13 and 5 at
        // 20.
        out[20] = (op[12] >> 3) & 0x0F;
        out[14] = op[13] & 0x03;
        out[15] = (op[13] >> 2) & 0x07;
        out[16] = op[14];
        out[17] = op[15] & 0x01;
        out[18] = (op[15] >> 1) & 0x1F;
        out[19] = op[16];
    }
    // The six operators end at 102 packed (6 x 17) and 126 unpacked (6 x 21).
    std::copy(packed + 102, packed + 110, v.data() + 126);  // pitch envelope
    v[134] = packed[110] & 0x1F;
    v[135] = packed[111] & 0x07;
    v[136] = (packed[111] >> 3) & 0x01;
    std::copy(packed + 112, packed + 116, v.data() + 137);  // LFO speed, delay, depths
    v[141] = packed[116] & 0x01;
    v[142] = (packed[116] >> 1) & 0x07;
    v[143] = (packed[116] >> 4) & 0x07;
    v[144] = packed[117];
    std::copy(packed + 118, packed + 128, v.data() + 145);  // name
    // Bytes copied whole may still have their top bit set; message data must not.
    for (uint8_t& b : v)
        b &= 0x7F;
    return v;
}

}  // namespace instrument
