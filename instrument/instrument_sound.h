// The built-in instrument's sound as the environment asks for it: where it holds a DX7 voice,
// the DX7 engine, playing to what KELVO_AUDIO names (audio_output.h).
#pragma once

#include <string>

#include "instrument/virtual_instrument.h"

namespace instrument {

// Gives `inst` its sound, if it has a use for one and the setting wants it; returns what the
// user is to be told about it (the engine or the device missing), empty when all is well.
std::string give_instrument_sound(VirtualInstrument& inst);

}  // namespace instrument
