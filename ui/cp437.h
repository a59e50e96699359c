// Code page 437 for the kit: the PC's character set, which the terminal backend shows and the
// headless one reads back as text.
#pragma once

#include "platform/cp437.h"

namespace ui {

using pc::append_utf8;
using pc::cp437_to_unicode;
using pc::cp437_utf8;
using pc::unicode_to_cp437;

}  // namespace ui
