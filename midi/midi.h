// The MIDI operations: patch transmit and receive, track record and playback.
#pragma once

#include "template/template_struct.h"

int kM_transmit_patch(template_struct* tp);
int kM_receive_patch(template_struct* tp);
int kM_record(template_struct* tp);
int kM_playback(template_struct* tp);
