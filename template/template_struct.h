// The in-memory template: everything the editor knows about the connected instrument, the
// patch being edited and the editor's own state. The shell owns the one instance
// (`the_template`); every other module is handed its address.
//
// Widths and signedness are fixed: signed 8-bit for rows, columns, attributes, type letters
// and flags; 16-bit for counts, numbers, lengths and values. Arrays hold one record more than
// their count; position 0 holds no template data.
#pragma once

#include <cstdint>

// Limits of the model.
constexpr int name_size = 20;         // template and patch file names: 19 characters + NUL
constexpr int text_size = 80;         // literal and message texts: 79 characters + NUL
constexpr int value_size = 21;        // text field values and value names: 20 + NUL
constexpr int max_field_length = 20;  // widest field
constexpr int extension_size = 4;     // patch file extension: 3 characters + NUL
constexpr int max_valid_pairs = 150;  // pairs in one value list
constexpr int16_t default_card_port = 0x330;

struct video_struct {
    int8_t vmode;             // 0 monochrome set, 1 colour set
    int8_t v_output;          // template and patch names in the headline
    int8_t v_input;           // value of a field that is not current
    int8_t v_input_selected;  // value of the current field
    int8_t v_cursor;          // the brackets around the current field
    int8_t v_literal;         // literals, headline labels, background
    int8_t v_message;         // message line and value name
    int8_t v_command_keys;    // key line and the pop-up hint
};

struct literal_struct {
    int8_t lr;  // row, from 0
    int8_t lc;  // column, from 0
    char lt[text_size];
};

struct valid_struct {
    int16_t vn;   // number of named values
    char** vt;    // vn + 1 names, the last null
    int16_t* vv;  // vn values
};

struct screen_field_struct {
    int8_t fr;              // row from 0; 0 marks an undefined position
    int8_t fc;              // column from 0
    int8_t ft;              // type letter: 'A' text, 'D' number
    int16_t fl;             // characters of a text field, digits of a number field
    int16_t fp1;            // message shown while current
    int16_t fp2;            // second message appended, 0 for none
    int16_t fmn;            // lowest value
    int16_t fmx;            // highest value
    int16_t fnum;           // value of a number field
    char falp[value_size];  // value of a text field
    int16_t fvf;            // 0: own list (or none); else the field whose list is shared
    int8_t fvr;             // row of the value list pop-up, as written
    int8_t fvc;             // column of the value list pop-up, as written
    valid_struct* fv;       // the value list, null for none
};

struct message_struct {
    char mt[text_size];
};

struct record_field_struct {
    int16_t ro;  // byte offset in the patch image
    char rt[3];  // two-letter type code
    int16_t rl;
    int16_t rd1;
    int16_t rd2;
    int16_t rd3;
    int16_t rd4;
};

struct dump_req_struct {
    int16_t dof;  // byte offset in the request
    char dt[3];   // two-letter type code
    int16_t dl;
    int16_t dnum;  // constant, or the user's last answer
    char* dp;      // prompt text of a prompted entry, else null
    int16_t dd1;
    int16_t dd2;
    int16_t dd3;
    int16_t dd4;
};

struct bank_struct;  // the bank section, template/template_bank.h

struct template_struct {
    char template_file_name[name_size];
    int8_t template_loaded;
    int8_t template_changed;
    char patch_file_name[name_size];
    int8_t patch_loaded;
    int8_t patch_changed;
    // What the file patch_file_name is to the current patch, so that a save never cuts it:
    // 0 the patch itself; k > 0 a library whose slot k (from 1) the patch came from and goes
    // back into; -1 a file holding more than the patch (read from its start) that has no slot
    // to put it back in, and is written only under a new name.
    int16_t patch_slot;
    char default_extension[extension_size];
    int16_t MIDI_interrupt_address;
    uint16_t memory_needed;
    video_struct video;
    literal_struct* lsa;
    int16_t lcnt;
    screen_field_struct* fsa;
    int16_t fcnt;
    int16_t current_field;
    message_struct* msa;
    int16_t mcnt;
    record_field_struct* rsa;
    int16_t rcnt;
    dump_req_struct* dsa;
    int16_t dcnt;
    uint8_t* dump_req_ptr;
    uint8_t* patch_ptr;
    int16_t dump_req_lng;
    int16_t patch_lng;
    // Bytes allocated at patch_ptr. patch_lng may shrink after a receive; nothing may read or
    // write the image past this capacity.
    int16_t patch_capacity;
    // How the instrument keeps many patches of this template; null when the template tells
    // nothing of banks.
    bank_struct* bank;
};
