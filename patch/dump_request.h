// Composing the dump request with the user's answers.
//
// kE_prompt_dump_req carries the editing screen's prefix because the user meets it there: the
// shell calls it, like the screen's other operations, to put the request's questions as pop-ups
// over the editing screen. It lives here, beside the codec, because composing the request is the
// codec's work done on a second message: the same entry kinds, number packing and checksums as
// the patch image, which the editing screen knows nothing of. Kept here, the screen's folder
// does not reach into the codec, and the codec does not depend on the screen's. It keeps its own
// template_ptr, as every entry point of the program does.
#pragma once

#include <cstdint>

#include "template/template_struct.h"

// 1 when the request is composed at dump_req_ptr and may be sent, 0 when a prompt was left
// with Esc.
int kE_prompt_dump_req(template_struct* tp);

// The composing steps, each writing entry `fldnum` of dsa into the request of `tp`; an entry
// whose bytes or checksum range lie outside the request writes nothing.
int16_t dumpadjusted(const template_struct& tp, int fldnum);
void dumpbyte(template_struct& tp, int fldnum);
void dumpint(template_struct& tp, int fldnum);
void dumpintreverse(template_struct& tp, int fldnum);
void dumpcons(template_struct& tp, int fldnum);
void dumpchecksum(template_struct& tp, int fldnum);
// Every entry of the request in list order, each by its kind; prompted entries write their
// answers as they stand.
void composedumpreq(template_struct& tp);

// The same for a request the record does not hold (the bank request): one entry written into
// the `n` bytes at `msg` by its kind, and the questions of entries 1..count put in turn
// (1 when all were answered, 0 when one was left with Esc, nothing then changed). A question
// whose text an earlier entry's has already put is not asked again: it takes that answer.
void compose_request_entry(const dump_req_struct& de, uint8_t* msg, int n);
int ask_request_prompts(dump_req_struct* entries, int16_t count);
