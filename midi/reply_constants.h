// What a reply must hold to be the message asked for: the byte each constant entry of a layout
// puts at its offset, -1 for the other offsets (see reply_filter). A message with another byte
// at one of them is another instrument's, or another kind of message.
#pragma once

#include <cstdint>
#include <vector>

#include "template/template_struct.h"

std::vector<int16_t> reply_constants(const record_field_struct* entries, int count,
                                     uint16_t capacity);
