// Reading the bank section: the forms of bank message, their slots, the single's slot entries,
// the store message and the bank request. Only the loading pass reads it; its lists grow as
// lines come, so the sizing pass has nothing to count.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "template/template_bank.h"
#include "template/template_bank_loader.h"
#include "template/template_notes_loader.h"
#include "template/template_scan.h"

namespace template_module {

namespace {

// Which list the entry lines of .BANK go to: set by the directives that open each.
enum class bank_part { message, slot, single, store };
bank_part part = bank_part::message;

bank_struct& bank_of(template_struct& tp)
{
    if (tp.bank == nullptr)
        tp.bank = new bank_struct;
    return *tp.bank;
}

bank_form& current_form(template_struct& tp)
{
    bank_struct& bank = bank_of(tp);
    if (bank.forms.empty())
        bank.forms.emplace_back();
    return bank.forms.back();
}

void add(bank_entries& to, const record_field_struct& e, int line)
{
    // Counts are 16-bit, as in the rest of the record.
    if (to.list.size() > INT16_MAX)
        return;
    to.list.push_back(e);
    to.lines.push_back(line);
}

bank_entries& part_entries(template_struct& tp)
{
    switch (part) {
    case bank_part::slot: return current_form(tp).slot;
    case bank_part::single: return current_form(tp).single;
    case bank_part::store: return current_form(tp).store;
    case bank_part::message: break;
    }
    return current_form(tp).message;
}

// A bank request line in the dump request's form; a slot number entry takes the numbers of a
// layout's (first, adjustment, operand, bits) in dnum and dd1..dd3 and asks nothing.
void request_line(template_struct& tp, const char* text, int line)
{
    bank_struct& bank = bank_of(tp);
    if (bank.request.size() > INT16_MAX)
        return;
    dump_req_struct e{};
    std::string prompt;
    bool prompted = false;
    const char* p = parse_number(text, &e.dof);
    if (*p != '\0')
        p++;
    for (int i = 0; i < 2 && *p != '\0'; i++)
        e.dt[i] = *p++;
    p = parse_number(p, &e.dl);
    if (std::strcmp(e.dt, "CO") == 0) {
        parse_number(p, &e.dnum);
    } else if (std::strcmp(e.dt, "CS") == 0 || is_slot_number(e.dt)) {
        p = parse_number(p, is_slot_number(e.dt) ? &e.dnum : &e.dd1);
        p = parse_number(p, is_slot_number(e.dt) ? &e.dd1 : &e.dd2);
        p = parse_number(p, is_slot_number(e.dt) ? &e.dd2 : &e.dd3);
        parse_number(p, is_slot_number(e.dt) ? &e.dd3 : &e.dd4);
    } else {
        char whole[temdata_size];
        p = parse_string(p, whole, temdata_size);
        prompt.assign(whole, std::min<size_t>(std::strlen(whole), text_size - 1));
        prompted = true;
        p = parse_number(p, &e.dd1);
        parse_number(p, &e.dd2);
    }
    bank.request.push_back(e);
    bank.request_lines.push_back(line);
    bank.prompts.push_back(std::move(prompt));
    bank.prompted.push_back(prompted);
}

// The single's entries that lie in one slot, moved to the slot's offsets: those wholly inside
// the slot's bytes; a checksum whose range lies inside too.
void move_record(const template_struct& tp, bank_form& form)
{
    const int from = form.moved;
    const int to = form.moved + form.stride;
    bank_entries moved;
    for (int i = 1; tp.rsa != nullptr && i <= tp.rcnt; ++i) {
        record_field_struct e = tp.rsa[i];
        int width = std::max<int>(e.rl, 1);
        if (e.rt[0] == 'A') {
            // A text moves as many characters as its field is long, as the codec does; A2 and
            // AN take two bytes a character.
            const bool field = tp.fsa != nullptr && e.rd1 >= 1 && e.rd1 <= tp.fcnt;
            const int chars = field ? std::clamp<int>(tp.fsa[e.rd1].fl, 0, max_field_length) : 0;
            width = chars * (e.rt[1] == '1' ? 1 : 2);
        }
        if (std::strcmp(e.rt, "NR") == 0)  // one data byte as a nibble pair
            width = 2;
        if (e.ro < from || e.ro + width > to)
            continue;
        if (std::strcmp(e.rt, "CS") == 0 || std::strcmp(e.rt, "CN") == 0) {
            if (e.rd2 < from || e.rd3 >= to)
                continue;
            e.rd2 = static_cast<int16_t>(e.rd2 - from);
            e.rd3 = static_cast<int16_t>(e.rd3 - from);
        }
        e.ro = static_cast<int16_t>(e.ro - from);
        add(moved, e, 0);
    }
    // Entries written after the @EACH line come after the moved ones.
    for (size_t i = 1; i < form.slot.list.size(); ++i)
        add(moved, form.slot.list[i], form.slot.lines[i]);
    form.slot = std::move(moved);
}

}  // namespace

void open_bank_form(template_struct& tp, int line)
{
    bank_struct& bank = bank_of(tp);
    bank.forms.emplace_back();
    bank.forms.back().line = line;
    part = bank_part::message;
}

void bank_line(template_struct& tp, int section, const char* text, int line)
{
    if (section == bank_request_section) {
        request_line(tp, text, line);
        return;
    }
    record_field_struct e{};
    if (scan_layout_entry(text, e) == layout_scan::ok)
        add(part_entries(tp), e, line);
    else
        note(template_note::no_match);
}

bool bank_directive(template_struct& tp, int section, const char* keyword, const char* text,
                    int line)
{
    const std::string_view word(keyword);
    int16_t n[3] = {0, 0, 0};
    const char* p = text + word.size();
    for (int16_t& x : n)
        p = parse_number(p, &x);
    if (section == bank_request_section) {
        if (word != "@LENGTH")
            return false;
        bank_of(tp).request_length = n[0];
        bank_of(tp).request_line = line;
        return true;
    }
    if (word == "@LENGTH") {
        current_form(tp).length = n[0];
    } else if (word == "@SLOTS") {
        bank_form& form = current_form(tp);
        form.slots = n[0];
        form.first = n[1];
        form.stride = n[2];
        form.slots_line = line;
    } else if (word == "@EACH") {
        bank_form& form = current_form(tp);
        form.each_line = line;
        const bool moved = std::strstr(text, "=RECORD") != nullptr;
        int16_t shift = 0;
        parse_number(text + word.size(), &shift);
        form.moved = moved && shift >= 0 ? shift : -1;
        form.moved_asked = moved;
        part = bank_part::slot;
    } else if (word == "@SINGLE") {
        current_form(tp).single_line = line;
        part = bank_part::single;
    } else if (word == "@STORE") {
        current_form(tp).store_length = n[0];
        current_form(tp).store_line = line;
        part = bank_part::store;
    } else {
        return false;
    }
    return true;
}

void finish_bank(template_struct& tp)
{
    part = bank_part::message;
    if (tp.bank == nullptr)
        return;
    for (bank_form& form : tp.bank->forms)
        if (form.moved >= 0)
            move_record(tp, form);
    // The texts stay where they are from now on, so the entries may point at them.
    bank_struct& bank = *tp.bank;
    for (size_t i = 0; i < bank.request.size(); ++i)
        bank.request[i].dp = bank.prompted[i] ? bank.prompts[i].data() : nullptr;
}

void free_bank(template_struct& tp)
{
    delete tp.bank;
    tp.bank = nullptr;
    part = bank_part::message;
}

}  // namespace template_module
