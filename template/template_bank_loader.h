// The loader's side of the bank section: its lines and directives, read in the loading pass
// into the record's bank (template/template_bank.h). Not for other modules.
#pragma once

#include "template/template_struct.h"

namespace template_module {

// The section numbers of .BANK and .BANKREQ.
constexpr int bank_section = 7;
constexpr int bank_request_section = 8;

// A .BANK keyword line: a new form of bank message.
void open_bank_form(template_struct& tp, int line);
// A data line of .BANK or .BANKREQ.
void bank_line(template_struct& tp, int section, const char* text, int line);
// A directive line inside .BANK or .BANKREQ: its keyword and the line; false when the
// keyword is none of the bank's.
bool bank_directive(template_struct& tp, int section, const char* keyword, const char* text,
                    int line);
// After the whole file: slots that are the single's layout moved get their entries.
void finish_bank(template_struct& tp);
// Gives the bank back.
void free_bank(template_struct& tp);

}  // namespace template_module
