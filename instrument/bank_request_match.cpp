/*
 * Recognises a bank request by reading the answers out of its bytes into the template's own
 * entries, composing the request again from them and comparing the two. After a match the answers
 * stay in the entries, where bank_answers collects them; this has to happen before another match
 * overwrites them. single_key carries the collected answers over to the single's dump request by
 * prompt text, and slot_key builds on that key to tell the slots apart.
 */
#include "instrument/bank_request_match.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bank/bank_request.h"
#include "bank/bank_slot.h"
#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

entry_kind slot_number_kind(int16_t length)
{
    return length == 2 ? entry_kind::pair : entry_kind::byte;
}

// The single's slot number entry (of the first form, the one a single is a slot of); null for
// a single that carries no slot number.
const record_field_struct* single_slot_entry(const template_struct& t)
{
    if (t.bank == nullptr || t.bank->forms.empty())
        return nullptr;
    // Entry lists are read from index 1 up to and including count(); element 0 is not an entry.
    const bank_entries& single = t.bank->forms[0].single;
    for (int i = 1; i <= single.count(); ++i)
        if (is_slot_number(single.list[static_cast<size_t>(i)].rt))
            return &single.list[static_cast<size_t>(i)];
    return nullptr;
}

// A request without a single constant byte would be every message of its length.
bool has_constant(const std::vector<dump_req_struct>& entries, int n)
{
    for (size_t i = 1; i < entries.size(); ++i)
        if (kind_of(entries[i]) == entry_kind::constant && inside(entries[i].dof, 1, n))
            return true;
    return false;
}

}  // namespace

bool single_carries_slot(const template_struct& t) { return single_slot_entry(t) != nullptr; }

BankKey bank_answers(const template_struct& t)
{
    BankKey answers;
    for (size_t i = 1; t.bank != nullptr && i < t.bank->request.size(); ++i)
        if (t.bank->request[i].dp != nullptr)
            answers.push_back(t.bank->request[i].dnum);
    return answers;
}

// The answers are read from the message through each entry's adjustment, the slot through the
// slot number entry's; the message is the request only when those answers compose it again,
// byte for byte.
bool match_bank_request(template_struct& t, const uint8_t* msg, int n, int& slot)
{
    if (!bank::has_bank_request(t) || msg == nullptr || n != t.bank->request_length ||
        !has_constant(t.bank->request, n))
        return false;
    // A reference, so the answers decoded below land in the template itself; the dnum values are
    // saved first to be put back on failure.
    std::vector<dump_req_struct>& entries = t.bank->request;
    std::vector<int16_t> before;
    for (const dump_req_struct& e : entries)
        before.push_back(e.dnum);
    int asked = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
        dump_req_struct& e = entries[i];
        const entry_kind k = is_slot_number(e.dt) ? slot_number_kind(e.dl) : kind_of(e);
        if (!is_number(k) || !inside(e.dof, number_width(k), n))
            continue;
        const int16_t sent = get_number(msg, e.dof, k);
        // A slot entry's dnum is the number sent for slot 0, so it is subtracted and left
        // unchanged: with dnum 1, an unadjusted 5 asks for slot 4.
        if (is_slot_number(e.dt))
            asked = sysex::unadjust_value(sent, e.dd1, e.dd2) - e.dnum;
        else if (e.dp != nullptr)
            e.dnum = sysex::unadjust_value(sent, adjustment_code(e), adjustment_operand(e));
    }
    const bool per_slot = bank::request_per_slot(t);
    // The range is tested before composing, so no request is composed for a slot outside the bank.
    bool matched = !per_slot || (asked >= 0 && asked < bank::bank_slots(t));
    if (matched) {
        // Entries skipped by the loop are still checked here, as the whole message is compared.
        // The size test must come first, because std::equal reads as many bytes of msg as were
        // composed.
        const std::vector<uint8_t> composed = bank::compose_bank_request(t, per_slot ? asked : 0);
        matched = composed.size() == static_cast<size_t>(n) &&
                  std::equal(composed.begin(), composed.end(), msg);
    }
    if (!matched) {
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].dnum = before[i];
        return false;
    }
    slot = per_slot ? asked : 0;
    return true;
}

BankKey single_key(const template_struct& t, const BankKey& answers)
{
    BankKey key;
    for (int d = 1; t.dsa != nullptr && d <= t.dcnt; ++d) {
        if (!is_prompted(t.dsa[d]))
            continue;
        // Stays 0 when no bank question has the same text.
        int16_t value = 0;
        // Counts the bank request's prompted entries by the same test as bank_answers, so
        // answers[a] belongs to the prompt at hand. With bank prompts "Channel", "Bank" answered
        // 3, 1, a dump request asking "Bank", "Number" gets the key 1, 0.
        size_t a = 0;
        for (size_t i = 1; t.bank != nullptr && i < t.bank->request.size(); ++i) {
            const char* prompt = t.bank->request[i].dp;
            if (prompt == nullptr)
                continue;
            if (a < answers.size() && t.dsa[d].dp != nullptr &&
                std::strcmp(prompt, t.dsa[d].dp) == 0) {
                value = answers[a];
                break;
            }
            ++a;
        }
        key.push_back(value);
    }
    return key;
}

BankKey slot_key(const template_struct& t, const BankKey& answers, int slot)
{
    BankKey key = single_key(t, answers);
    const record_field_struct* carried = single_slot_entry(t);
    bool placed = false;
    // k advances once per prompted entry, the order in which single_key filled the key.
    size_t k = 0;
    for (int d = 1; t.dsa != nullptr && d <= t.dcnt; ++d) {
        const dump_req_struct& de = t.dsa[d];
        if (!is_prompted(de))
            continue;
        if (carried != nullptr && de.dof == carried->ro && k < key.size()) {
            // The number the single carries for the slot, as the question is answered.
            const int16_t sent = sysex::adjust_value(static_cast<int16_t>(carried->rd1 + slot),
                                                     carried->rd2, carried->rd3);
            // The stored number is turned back through the question's own adjustment, which may
            // differ from the single's, because keys hold answers as typed and not as sent.
            key[k] = sysex::unadjust_value(sent, adjustment_code(de), adjustment_operand(de));
            placed = true;
        }
        ++k;
    }
    // Without this, all slots would share one key: answers 3 and slot 5 give 3, 5.
    if (!placed)
        key.push_back(static_cast<int16_t>(slot));
    return key;
}

}  // namespace instrument
