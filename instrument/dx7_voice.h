// The DX7 voice as its messages carry it: the single voice dump (163 bytes, the 155 voice
// parameters between a six-byte header and a checksum) and the 128-byte packed form of the
// 32-voice bank. The instrument knows a DX7 voice by these bytes, whatever its template is
// called.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace instrument {

constexpr size_t dx7_single_length = 163;
constexpr size_t dx7_parameters = 155;
constexpr size_t dx7_parameters_at = 6;  // in the single dump
constexpr size_t dx7_packed_length = 128;

using Dx7Voice = std::array<uint8_t, dx7_parameters>;

// Whether the `n` bytes at `msg` are a DX7 single voice dump, header, checksum and all.
bool is_dx7_single(const uint8_t* msg, size_t n);

// The voice parameters of a DX7 single voice dump; `msg` must be one.
Dx7Voice dx7_voice_of(const uint8_t* msg);

// A single voice dump of the voice on MIDI channel `channel` (0-15).
std::vector<uint8_t> dx7_single(const Dx7Voice& voice, int channel);

// The 155 parameters of a voice in the bank's packed form (bits the bank leaves unnamed are
// dropped).
Dx7Voice unpack_dx7_voice(const uint8_t* packed);

}  // namespace instrument
