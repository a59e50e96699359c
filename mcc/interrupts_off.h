// A scope during which the card's interrupt path cannot run. Every change the main line makes
// to state that the interrupt path also touches is made inside one, and the caller's interrupt
// state comes back when the scope ends (which may deliver what waited meanwhile).
#pragma once

#include "platform/pc.h"

struct interrupts_off {
    bool was_enabled = interrupts_enabled();
    interrupts_off() { disable(); }
    ~interrupts_off() { restore_interrupts(was_enabled); }
    interrupts_off(const interrupts_off&) = delete;
    interrupts_off& operator=(const interrupts_off&) = delete;
};
