// The bank section of a template: how the instrument lays out many patches of this template,
// in one bank message or as a run of its single messages, and how it is asked for them.
//
//   .BANK              one form of bank message (a template may give several: the first is
//                      the one written, every one is read)
//   @LENGTH n          the bank message's bytes; a form without it: a bank is a run of singles
//   @SLOTS c,f,s       c slots, the first at offset f of the bank message, s bytes each
//   entries            offsets in the bank message: constants, its checksum, fields such as
//                      the channel (the single's field numbers)
//   @EACH              the slot's entries follow: offsets from the slot's first byte
//   @EACH =RECORD,k    the slot is the single's bytes from offset k on: the single's own
//                      layout moved by k (entries may follow)
//   @SINGLE            entries of a single that is (or is made from) a slot of this form: "SN"
//                      writes the slot number; the first form's constants must match when a
//                      single is read as a slot
//   @STORE n           the n-byte message that follows each single of a run: its entries
//   .BANKREQ           the bank request, in the form of the dump request; an "SN" entry
//                      makes it a request for one slot, sent once for every slot
//
// A slot number entry is `offset,SN,length,first,adjustment,operand[,bits]`: slot k writes
// first + k, adjusted like a number entry's value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "template/template_struct.h"

// Entries as the .RECORD section holds them: position 0 holds none, and `lines` the file line
// of each (0 when the load kept no line numbers).
struct bank_entries {
    std::vector<record_field_struct> list{record_field_struct{}};
    std::vector<int> lines{0};
    int16_t count() const { return static_cast<int16_t>(list.size() - 1); }
    const record_field_struct* data() const { return list.data(); }
};

struct bank_form {
    int16_t length = 0;  // bytes of the bank message; 0 for a run of single messages
    int16_t slots = 0;
    int16_t first = 0;
    int16_t stride = 0;
    int16_t moved = -1;        // the single's layout moved by this many bytes; -1 for none
    bool moved_asked = false;  // @EACH =RECORD was given, whatever its offset
    bank_entries message;
    bank_entries slot;
    // The single that is, or is made from, a slot of this form; and the store message after
    // each single of a run.
    bank_entries single;
    bank_entries store;
    int16_t store_length = 0;
    int line = 0;        // the .BANK line
    int slots_line = 0;  // the @SLOTS line
    int each_line = 0;   // the @EACH line
    int single_line = 0;
    int store_line = 0;
};

struct bank_struct {
    std::vector<bank_form> forms;
    // The bank request; position 0 holds none. An entry's prompt is its text in `prompts`.
    std::vector<dump_req_struct> request{dump_req_struct{}};
    std::vector<int> request_lines{0};
    std::vector<std::string> prompts{std::string()};
    std::vector<bool> prompted{false};
    int16_t request_length = 0;
    int request_line = 0;
};

// True when a layout or request entry writes the slot number.
inline bool is_slot_number(const char (&code)[3])
{
    return code[0] == 'S' && code[1] == 'N' && code[2] == '\0';
}
