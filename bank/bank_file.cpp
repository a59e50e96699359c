/*
 * Recognises a template's messages by their length and constant bytes, and lists the slots found
 * in a run of MIDI bytes. read_bank splits the bytes into messages, tries the bank forms in order,
 * then the single, and counts what is left as skipped. The slots hold offsets rather than copies,
 * so they only make sense against the same bytes.
 */
#include "bank/bank_file.h"

#include <algorithm>

#include "bank/bank_layout.h"
#include "bank/bank_messages.h"
#include "patch/entry_bytes.h"
#include "template/template_bank.h"

namespace bank {

namespace {

// Every constant of the entries that lies inside the message matches it; `seen` counts them.
bool constants_match(const record_field_struct* entries, int count, const uint8_t* msg, size_t n,
                     int& seen)
{
    // Entries are numbered from 1, so index 0 is never read. A constant outside the message
    // neither fails the match nor adds to `seen`.
    for (int i = 1; entries != nullptr && i <= count; ++i) {
        const record_field_struct& e = entries[i];
        if (kind_of(e) != entry_kind::constant || !inside(e.ro, 1, static_cast<int>(n)))
            continue;
        if (msg[e.ro] != static_cast<uint8_t>(constant_byte(e)))
            return false;
        ++seen;
    }
    return true;
}

bool is_form(const bank_form& form, const uint8_t* msg, size_t n)
{
    if (form.length <= 0 || n != static_cast<size_t>(form.length) || form.slots <= 0)
        return false;
    int seen = 0;
    // At least one constant must have been compared; otherwise length alone would let an unrelated
    // message through.
    return constants_match(form.message.data(), form.message.count(), msg, n, seen) && seen > 0;
}

}  // namespace

bool has_bank(const template_struct& tp)
{
    return tp.bank != nullptr && !tp.bank->forms.empty() && tp.bank->forms[0].slots > 0;
}

int single_length(const template_struct& tp)
{
    // With patch_lng 100 and patch_capacity 266 this gives 266; negative values give 0, which
    // callers treat as no single.
    return std::max<int>(std::max<int>(tp.patch_lng, tp.patch_capacity), 0);
}

bool is_single(const template_struct& tp, const uint8_t* msg, size_t n)
{
    if (single_length(tp) <= 0 || n != static_cast<size_t>(single_length(tp)))
        return false;
    int seen = 0;
    if (!constants_match(tp.rsa, tp.rcnt, msg, n, seen))
        return false;
    // The first form's single entries add to the same `seen`, so a constant from either list is
    // enough.
    if (tp.bank != nullptr && !tp.bank->forms.empty()) {
        const bank_entries& single = tp.bank->forms[0].single;
        if (!constants_match(single.data(), single.count(), msg, n, seen))
            return false;
    }
    return seen > 0;
}

bool is_store(const template_struct& tp, const uint8_t* msg, size_t n)
{
    if (tp.bank == nullptr || tp.bank->forms.empty())
        return false;
    const bank_form& form = tp.bank->forms[0];
    if (form.store_length <= 0 || n != static_cast<size_t>(form.store_length))
        return false;
    int seen = 0;
    return constants_match(form.store.data(), form.store.count(), msg, n, seen) && seen > 0;
}

bank_contents read_bank(const template_struct& tp, const uint8_t* bytes, size_t n)
{
    bank_contents contents;
    for (const midi_message& m : split_messages(bytes, n)) {
        const uint8_t* msg = bytes + m.offset;
        bool taken = false;
        for (size_t f = 0; m.sysex && tp.bank != nullptr && f < tp.bank->forms.size(); ++f) {
            const bank_form& form = tp.bank->forms[f];
            if (!is_form(form, msg, m.length))
                continue;
            // The first matching form claims the message, even when none of its slots fits and
            // nothing is listed.
            for (int k = 0; k < form.slots; ++k)
                if (slot_fits(form, k))
                    contents.slots.push_back({m.offset, m.length, static_cast<int>(f), k});
            taken = true;
            break;
        }
        if (!taken && m.sysex && is_single(tp, msg, m.length)) {
            contents.slots.push_back({m.offset, m.length, -1, 0});
            taken = true;
        }
        if (!taken)
            ++contents.skipped;
    }
    return contents;
}

}  // namespace bank
