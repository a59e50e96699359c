#include "bank/bank_slot.h"

#include <algorithm>
#include <cstring>

#include "bank/bank_layout.h"
#include "template/template_bank.h"

namespace bank {

namespace {

const bank_form* form_of(const template_struct& tp, const slot_place& slot)
{
    if (tp.bank == nullptr || slot.form < 0 ||
        static_cast<size_t>(slot.form) >= tp.bank->forms.size())
        return nullptr;
    const bank_form& form = tp.bank->forms[static_cast<size_t>(slot.form)];
    if (static_cast<size_t>(form.length) != slot.length || !slot_fits(form, slot.index))
        return nullptr;
    return &form;
}

int length_of(const std::vector<uint8_t>& bytes) { return static_cast<int>(bytes.size()); }

const bank_entries no_entries{};

constexpr size_t largest_bank = 16u << 20;

// The single entries of a slot's form; a single in a file is a slot of the first form.
const bank_entries& single_entries(const template_struct& tp, const bank_form* form)
{
    if (form != nullptr)
        return form->single;
    return tp.bank != nullptr && !tp.bank->forms.empty() ? tp.bank->forms[0].single : no_entries;
}

// The single's slot number written and its checksums put right after it.
void number_single(const template_struct& tp, std::vector<uint8_t>& single, int number)
{
    put_slot_number(single_entries(tp, nullptr), single.data(), length_of(single), number);
    put_checksums(tp.rsa, tp.rcnt, single.data(), length_of(single));
}

// The slot's bytes from the single's values (and, for a slot that is the single's bytes
// moved, from its bytes too); the slot's own checksums follow from them.
void fill_slot(const template_struct& tp, const bank_form& form, uint8_t* slot_bytes,
               const std::vector<uint8_t>& single, const std::vector<field_value>& values)
{
    if (form.moved >= 0) {
        const int from = form.moved;
        const int n = std::clamp(length_of(single) - from, 0, static_cast<int>(form.stride));
        if (n > 0)
            std::memcpy(slot_bytes, single.data() + from, static_cast<size_t>(n));
    }
    encode_patch(slot_layout(tp, form), values, slot_bytes, form.stride);
}

}  // namespace

std::vector<field_value> slot_values(const template_struct& tp, const uint8_t* file,
                                     const slot_place& slot)
{
    std::vector<field_value> values = blank_values(record_layout(tp));
    const uint8_t* msg = file + slot.message;
    const bank_form* form = form_of(tp, slot);
    if (form == nullptr) {
        if (slot.form < 0)
            decode_patch(record_layout(tp), msg, static_cast<int>(slot.length), values);
        return values;
    }
    decode_patch(message_layout(tp, *form), msg, form->length, values);
    decode_patch(slot_layout(tp, *form), msg + slot_offset(*form, slot.index), form->stride,
                 values);
    return values;
}

std::vector<uint8_t> extract_slot(const template_struct& tp, const uint8_t* file,
                                  const slot_place& slot)
{
    const int n = single_length(tp);
    const uint8_t* msg = file + slot.message;
    const bank_form* form = form_of(tp, slot);
    if (form == nullptr) {
        // A single is the slot as it stands in the file.
        if (slot.form >= 0 || slot.length != static_cast<size_t>(n))
            return {};
        return std::vector<uint8_t>(msg, msg + n);
    }
    std::vector<uint8_t> single(static_cast<size_t>(n), 0);
    const uint8_t* slot_bytes = msg + slot_offset(*form, slot.index);
    if (form->moved >= 0) {
        const int count = std::clamp(n - form->moved, 0, static_cast<int>(form->stride));
        if (count > 0)
            std::memcpy(single.data() + form->moved, slot_bytes, static_cast<size_t>(count));
    }
    // The slot's number is its place in its bank message, whatever else the file holds.
    put_slot_number(single_entries(tp, form), single.data(), n, slot.index);
    // What the single's own bytes hold (its header, its slot number), then what the slot and
    // the bank message say, then the single packed from those values.
    std::vector<field_value> values = blank_values(record_layout(tp));
    decode_patch(record_layout(tp), single.data(), n, values);
    decode_patch(slot_layout(tp, *form), slot_bytes, form->stride, values);
    decode_patch(message_layout(tp, *form), msg, form->length, values);
    encode_patch(record_layout(tp), values, single.data(), n);
    return single;
}

bool merge_slot(const template_struct& tp, std::vector<uint8_t>& file, const slot_place& slot,
                int number, const std::vector<uint8_t>& single)
{
    if (single_length(tp) <= 0 || single.size() != static_cast<size_t>(single_length(tp)) ||
        slot.message + slot.length > file.size())
        return false;
    uint8_t* msg = file.data() + slot.message;
    const bank_form* form = form_of(tp, slot);
    if (form == nullptr) {
        if (slot.form >= 0 || slot.length != single.size())
            return false;
        // The single replaced keeps its number (a tone's address among others of a
        // collection); `number` stands in only where it carries none that can be read.
        const int own =
            read_slot_number(single_entries(tp, nullptr), msg, static_cast<int>(slot.length));
        std::vector<uint8_t> numbered = single;
        number_single(tp, numbered, own >= 0 ? own : number);
        std::memcpy(msg, numbered.data(), numbered.size());
        return true;
    }
    std::vector<field_value> values = blank_values(record_layout(tp));
    decode_patch(record_layout(tp), single.data(), length_of(single), values);
    fill_slot(tp, *form, msg + slot_offset(*form, slot.index), single, values);
    // The bank's own bytes (its channel, its constants) stay as the file has them; its
    // checksums cover the new slot.
    put_checksums(form->message.data(), form->message.count(), msg, form->length);
    return true;
}

std::vector<uint8_t> create_bank(const template_struct& tp, const std::vector<uint8_t>& single)
{
    if (tp.bank == nullptr || tp.bank->forms.empty() || single_length(tp) <= 0 ||
        single.size() != static_cast<size_t>(single_length(tp)))
        return {};
    const bank_struct& bank = *tp.bank;
    const bank_form& form = bank.forms[0];
    std::vector<uint8_t> out;
    if (form.length <= 0) {
        // A template may ask for more slots of a longer single than any instrument has; a
        // bank larger than 16 MiB is none the program makes.
        const size_t each =
            single.size() + static_cast<size_t>(std::max<int>(form.store_length, 0));
        if (form.slots <= 0 || each * static_cast<size_t>(form.slots) > largest_bank)
            return {};
        for (int k = 0; k < form.slots; ++k) {
            std::vector<uint8_t> numbered = single;
            number_single(tp, numbered, k);
            out.insert(out.end(), numbered.begin(), numbered.end());
            const std::vector<uint8_t> store = store_message(tp, single, k);
            out.insert(out.end(), store.begin(), store.end());
        }
        return out;
    }
    std::vector<field_value> values = blank_values(record_layout(tp));
    decode_patch(record_layout(tp), single.data(), length_of(single), values);
    out.assign(static_cast<size_t>(form.length), 0);
    for (int k = 0; k < form.slots; ++k)
        if (slot_fits(form, k))
            fill_slot(tp, form, out.data() + slot_offset(form, k), single, values);
    encode_patch(message_layout(tp, form), values, out.data(), form.length);
    return out;
}

std::vector<uint8_t> store_message(const template_struct& tp, const std::vector<uint8_t>& single,
                                   int slot)
{
    if (tp.bank == nullptr || tp.bank->forms.empty() || tp.bank->forms[0].store_length <= 0)
        return {};
    const bank_form& form = tp.bank->forms[0];
    std::vector<field_value> values = blank_values(record_layout(tp));
    decode_patch(record_layout(tp), single.data(), length_of(single), values);
    std::vector<uint8_t> store(static_cast<size_t>(form.store_length), 0);
    put_slot_number(form.store, store.data(), length_of(store), slot);
    encode_patch(entries_layout(tp, form.store), values, store.data(), length_of(store));
    return store;
}

int bank_slots(const template_struct& tp)
{
    return tp.bank == nullptr || tp.bank->forms.empty() ? 0 : tp.bank->forms[0].slots;
}

int name_field(const template_struct& tp)
{
    for (int f = 1; tp.fsa != nullptr && f <= tp.fcnt; ++f)
        if (tp.fsa[f].ft == 'A' && tp.fsa[f].fl > 0)
            return f;
    return 0;
}

std::string slot_name(const template_struct& tp, const std::vector<field_value>& values)
{
    const int f = name_field(tp);
    if (f == 0 || static_cast<size_t>(f) >= values.size())
        return {};
    const field_value& v = values[static_cast<size_t>(f)];
    return std::string(v.falp, strnlen(v.falp, sizeof v.falp));
}

}  // namespace bank
