// The bank section: each form's length and slots, every bank, slot, single and store entry
// inside its message and clear of the others, the fields they name, the checksums, and the
// bank request. What makes a bank read or written wrong is an error.
#include <map>
#include <string>

#include "check/check_findings.h"
#include "patch/entry_kind.h"
#include "template/template_bank.h"

namespace check {

namespace {

// The bytes an entry covers, or -1 when what it is gives none.
int covered(const template_struct& t, const record_field_struct& e)
{
    if (is_slot_number(e.rt))
        return e.rl == 1 || e.rl == 2 ? e.rl : -1;
    const entry_kind k = kind_of(e);
    if (k == entry_kind::none)
        return -1;
    // Only text takes its width from the field it names, so the other kinds pass 0. A text entry
    // whose field number is outside 1 to fcnt has no width.
    if (!is_text(k))
        return covered_width(k, 0);
    if (t.fsa == nullptr || e.rd1 < 1 || e.rd1 > t.fcnt)
        return -1;
    return covered_width(k, t.fsa[e.rd1].fl);
}

// The bits of its `index`-th byte that an entry writes: a number of one data byte may keep a
// bit field of it (of a nibble pair's data byte, for NR).
unsigned bits_written(const record_field_struct& e, int width, int index)
{
    // Only the low byte of rd4 counts as the mask, and a mask of 0 means the entry takes the whole
    // byte.
    const unsigned mask = static_cast<unsigned>(e.rd4) & 0xFF;
    if (mask == 0)
        return 0xFF;
    if (width == 1 && (code_is(e.rt, "HX") || code_is(e.rt, "HR")))
        return mask;
    // The mask describes the data byte before it is split into nibbles: byte 0 carries the low
    // one, byte 1 the high one. A mask of 0x3C therefore claims 0x0C in the first byte and 0x03 in
    // the second.
    if (code_is(e.rt, "NR"))
        return index == 0 ? mask & 0x0F : mask >> 4;
    return 0xFF;
}

struct part {
    const char* what;  // "bank message", "slot", "single", "store message"
    int size;          // its bytes; 0 when unknown
};

// The bits of each byte that an entry of one list writes, and the line that wrote them.
struct bit_owner {
    unsigned bits = 0;
    int line = 0;
};

// Each entry is tested for type, field, length and position in turn, and the first failure ends it
// with one finding. Such an entry claims no bytes, so it cannot also raise overlap errors against
// good ones. Slot numbers are a known type only when `slot_numbers` is set.
void check_entries(const template_struct& t, const bank_entries& list, const part& in,
                   bool slot_numbers, findings& out)
{
    // Keyed by offset instead of sized by the message, because a part of unknown size puts no
    // bound on where its entries lie.
    std::map<int, bit_owner> owners;
    for (int i = 1; i <= list.count(); ++i) {
        const record_field_struct& e = list.list[static_cast<size_t>(i)];
        const int line = list.lines[static_cast<size_t>(i)];
        const bool known = is_field_code(e.rt) || code_is(e.rt, "CO") || is_checksum(kind_of(e)) ||
                           (slot_numbers && is_slot_number(e.rt));
        if (!known) {
            out.error(line, say("type '%.2s' is none of A1, A2, AN, HX, HR, NR, CO, CS, CN%s: "
                                "the entry does nothing",
                                e.rt, slot_numbers ? " and SN" : ""));
            continue;
        }
        if (is_field_code(e.rt) &&
            (t.fsa == nullptr || e.rd1 < 1 || e.rd1 > t.fcnt || t.fsa[e.rd1].fr == 0)) {
            out.error(line, say("field %d is not one of .FIELDS: the entry does nothing", e.rd1));
            continue;
        }
        const int width = covered(t, e);
        if (width < 0) {
            out.error(line, say(code_is(e.rt, "NR") ? "an %.2s entry is one data byte (length "
                                                      "1), not %d: the entry does nothing"
                                                    : "an %.2s entry is 1 or 2 bytes long, not "
                                                      "%d: the entry does nothing",
                                e.rt, e.rl));
            continue;
        }
        // The end is exclusive: 2 bytes at offset 10 need a size of 12, and with 11 the finding
        // reads bytes 10-11. A size of 0 skips the test.
        if (in.size > 0 && (e.ro < 0 || e.ro + width > in.size)) {
            out.error(line, say("bytes %d-%d lie past the %s's %d bytes: the entry writes "
                                "nothing",
                                e.ro, e.ro + width - 1, in.what, in.size));
            continue;
        }
        // The range is inclusive, so last may be at most size - 1. An empty range is tested first
        // and only warned about, since it holds no byte for the other tests to judge. A checksum
        // that fails here still claims its own byte below.
        if (is_checksum(kind_of(e))) {
            const int first = checksum_first(e);
            const int last = checksum_last(e);
            if (first > last)
                out.warning(line,
                            say("the checksum's range %d-%d is empty: it sums to 0", first, last));
            else if (in.size > 0 && (first < 0 || last >= in.size))
                out.error(line, say("the checksum's range %d-%d reaches past the %s's %d bytes: "
                                    "it writes nothing",
                                    first, last, in.what, in.size));
            else if (e.ro >= first && e.ro <= last)
                out.error(line, say("the checksum at %d lies inside the range it sums", e.ro));
        }
        // Entries may share a byte when their bits differ: masks 0x0F and 0x70 pass, while 0x0F
        // and 0x3C clash on 0x0C. The bits add up, so a third entry is compared with both earlier
        // ones.
        for (int b = e.ro; b < e.ro + width; ++b) {
            bit_owner& o = owners[b];
            const unsigned bits = bits_written(e, width, b - e.ro);
            if ((o.bits & bits) != 0)
                out.error(line, say("writes bits of byte %d that line %d writes too", b, o.line));
            o.bits |= bits;
            o.line = line;
        }
    }
}

bool has_constant(const bank_entries& list)
{
    for (int i = 1; i <= list.count(); ++i)
        if (code_is(list.list[static_cast<size_t>(i)].rt, "CO"))
            return true;
    return false;
}

bool has_slot_number(const bank_entries& list)
{
    for (int i = 1; i <= list.count(); ++i)
        if (is_slot_number(list.list[static_cast<size_t>(i)].rt))
            return true;
    return false;
}

// A positive length means the slots travel together inside one bank message; otherwise the bank is
// a run of single messages, and the slot and bank message layouts do not apply. `written` is true
// for the first form only.
void check_form(const template_struct& t, const bank_form& form, bool written, findings& out)
{
    const int at = form.slots_line != 0 ? form.slots_line : form.line;
    if (form.slots < 1) {
        out.error(at, "a bank holds no slot: give @SLOTS count,first,stride");
        return;
    }
    if (form.length > 0) {
        // The stride is tested first so that the end is worked out only from slots of at least one
        // byte. With 32 slots of 128 bytes from offset 6 the end is 6 + 4096 = 4102, so a length
        // of 4102 fits and 4100 is reported as ending at byte 4101.
        if (form.stride < 1)
            out.error(at, say("a slot of %d bytes holds nothing", form.stride));
        else if (form.first < 0 || form.first + form.slots * form.stride > form.length)
            out.error(at, say("%d slots of %d bytes from offset %d end at byte %d, past the "
                              "bank message's %d bytes",
                              form.slots, form.stride, form.first,
                              form.first + form.slots * form.stride - 1, form.length));
        if (!has_constant(form.message))
            out.error(form.line,
                      "the bank message has no constant byte: no message of the "
                      "instrument is told apart from it");
        if (form.each_line == 0)
            out.error(form.line,
                      "the slots have no layout: give @EACH and its entries, or "
                      "@EACH =RECORD,offset");
        // A negative offset after =RECORD counts as not given. Otherwise the whole stride has to
        // fit in the single: offset 6 with a stride of 128 needs a single of 134 bytes.
        if (form.moved_asked && form.moved < 0)
            out.error(form.each_line,
                      "=RECORD takes the offset of the slot's first byte in the "
                      "single, from 0: the slots have no layout");
        else if (form.moved >= 0 && form.moved + form.stride > t.patch_lng)
            out.error(form.each_line, say("the single's bytes %d-%d do not all lie in its %d "
                                          "bytes",
                                          form.moved, form.moved + form.stride - 1, t.patch_lng));
        // Each list gets its own call and so its own ownership map: slot offsets count from the
        // slot's start and are held against the stride, not the message length.
        check_entries(t, form.message, part{"bank message", form.length}, false, out);
        check_entries(t, form.slot, part{"slot", form.stride}, false, out);
    } else {
        if (form.each_line != 0)
            out.warning(form.each_line,
                        "a bank of single messages has no slot layout: @EACH "
                        "is ignored");
        if (form.message.count() > 0)
            out.warning(form.message.lines[1],
                        "a bank of single messages has no bank "
                        "message: its entries are ignored");
        // Either a slot number in the single or a store message can tell the slots apart, so only
        // the lack of both is reported, and only for the form that is written.
        if (written && form.store_length <= 0 && !has_slot_number(form.single))
            out.warning(form.line,
                        "no slot number in the single and no store message: every "
                        "slot sent goes to the same place");
    }
    check_entries(t, form.single, part{"single", t.patch_lng}, true, out);
    if (form.store_line != 0 && form.store_length <= 0)
        out.error(form.store_line, "the store message has no length");
    check_entries(t, form.store, part{"store message", form.store_length}, true, out);
}

void check_request(const bank_struct& bank, findings& out)
{
    // Entries start at index 1, so a size of 1 still means an empty request.
    if (bank.request.size() <= 1)
        return;
    const int at = bank.request_line != 0 ? bank.request_line : bank.request_lines[1];
    if (bank.request_length <= 0) {
        out.error(at, "the bank request has no @LENGTH: it cannot be sent");
        return;
    }
    for (size_t i = 1; i < bank.request.size(); ++i) {
        const dump_req_struct& d = bank.request[i];
        const int line = bank.request_lines[i];
        // Constants and checksums take one byte whatever dl says.
        const int width = code_is(d.dt, "CO") || code_is(d.dt, "CS") ? 1 : d.dl;
        if (d.dof < 0 || d.dof + width > bank.request_length)
            out.error(line, say("the entry at %d lies past the bank request's %d bytes", d.dof,
                                bank.request_length));
        if (code_is(d.dt, "CS") &&
            (checksum_first(d) < 0 || checksum_last(d) >= bank.request_length))
            out.error(line, say("the checksum's range %d-%d reaches past the bank request's "
                                "%d bytes",
                                checksum_first(d), checksum_last(d), bank.request_length));
    }
}

}  // namespace

// The bank keeps the lines of its own items, so `lines` is not needed here.
void check_bank(const template_struct& t, const item_lines&, findings& out)
{
    if (t.bank == nullptr)
        return;
    const bank_struct& bank = *t.bank;
    if (bank.forms.empty()) {
        const int at = bank.request_line != 0 ? bank.request_line : 1;
        out.error(at, "a bank request without a .BANK section: there is no bank to ask for");
        return;
    }
    for (size_t f = 0; f < bank.forms.size(); ++f)
        check_form(t, bank.forms[f], f == 0, out);
    check_request(bank, out);
}

}  // namespace check
