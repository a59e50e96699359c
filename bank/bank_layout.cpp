/*
 * Places slots within a bank message and handles the slot number and checksum entries that the
 * bank operations share. Writing and reading a slot number are inverse steps: one adds the first
 * slot's number and adjusts, the other undoes the adjustment and subtracts.
 */
#include "bank/bank_layout.h"

#include "patch/entry_bytes.h"
#include "patch/sysex_arith.h"

namespace bank {

// With first 6 and stride 128, slot 2 starts at 6 + 2 * 128 = 262. No range is checked here;
// slot_fits does that.
int slot_offset(const bank_form& form, int k) { return form.first + k * form.stride; }

bool slot_fits(const bank_form& form, int k)
{
    if (form.length <= 0 || form.stride <= 0 || k < 0 || k >= form.slots)
        return false;
    return inside(slot_offset(form, k), form.stride, form.length);
}

patch_layout entries_layout(const template_struct& tp, const bank_entries& entries)
{
    return layout_with(tp, entries.data(), entries.count());
}

patch_layout message_layout(const template_struct& tp, const bank_form& form)
{
    return entries_layout(tp, form.message);
}

patch_layout slot_layout(const template_struct& tp, const bank_form& form)
{
    return entries_layout(tp, form.slot);
}

void put_slot_number(const bank_entries& entries, uint8_t* msg, int n, int slot)
{
    for (int i = 1; i <= entries.count(); ++i) {
        const record_field_struct& e = entries.list[static_cast<size_t>(i)];
        if (!is_slot_number(e.rt))
            continue;
        // Read as a number entry of the same length: the first slot's number, the
        // adjustment and its operand, and for one byte the bits it holds.
        const entry_kind k = e.rl == 2 ? entry_kind::pair : entry_kind::byte;
        // With rd1 1, slot 4 becomes 5 before the adjustment by rd2 and rd3.
        const int16_t value = sysex::adjust_value(static_cast<int16_t>(e.rd1 + slot), e.rd2, e.rd3);
        put_layout_number(msg, n, e, k, value);
    }
}

int read_slot_number(const bank_entries& entries, const uint8_t* msg, int n)
{
    for (int i = 1; msg != nullptr && i <= entries.count(); ++i) {
        const record_field_struct& e = entries.list[static_cast<size_t>(i)];
        const entry_kind k = e.rl == 2 ? entry_kind::pair : entry_kind::byte;
        if (!is_slot_number(e.rt) || !inside(e.ro, number_width(k), n))
            continue;
        // A stored number that unadjusts to 5 with rd1 1 is slot 4; one that unadjusts to 0 gives
        // -1, and later entries are not tried.
        const int slot = sysex::unadjust_value(get_layout_number(msg, e, k), e.rd2, e.rd3) - e.rd1;
        return slot >= 0 ? slot : -1;
    }
    return -1;
}

void put_checksums(const record_field_struct* entries, int count, uint8_t* msg, int n)
{
    // List order matters where one checksum's range takes in another's byte.
    for (int i = 1; entries != nullptr && i <= count; ++i)
        if (is_checksum(kind_of(entries[i])))
            put_checksum(msg, n, entries[i].ro, entries[i]);
}

}  // namespace bank
