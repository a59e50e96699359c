// Composing the dump request with the user's answers.
#pragma once

#include <cstdint>

#include "template/template_struct.h"

// 1 when the request is composed at dump_req_ptr and may be sent, 0 when a prompt was left
// with Esc.
int kE_prompt_dump_req(template_struct* tp);

// The composing steps, each writing entry `fldnum` of dsa into the request; an entry whose
// bytes or checksum range lie outside the request writes nothing.
int16_t dumpadjusted(int fldnum);
void dumpbyte(int fldnum);
void dumpint(int fldnum);
void dumpintreverse(int fldnum);
void dumpcons(int fldnum);
void dumpchecksum(int fldnum);
