#include "instrument/patch_key.h"

#include <algorithm>
#include <vector>

#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/patch_value.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

// How many image bytes a layout entry writes.
int entry_width(const template_struct& t, const record_field_struct& e)
{
    entry_kind k = kind_of(e);
    int characters = 0;
    if (is_text(k)) {
        int16_t f = field_number(e);
        if (t.fsa == nullptr || f < 1 || f > t.fcnt)
            return 0;
        characters = std::clamp<int>(t.fsa[f].fl, 0, max_field_length);
    }
    return covered_width(k, characters);
}

// The layout's number at `offset` whose bytes the store writes last, so the one the byte keeps.
const record_field_struct* number_at(const template_struct& t, int offset, int n)
{
    const record_field_struct* found = nullptr;
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i) {
        const record_field_struct& e = t.rsa[i];
        entry_kind k = kind_of(e);
        if (is_number(k) && e.ro == offset && inside(e.ro, number_width(k), n))
            found = &e;
    }
    return found;
}

// The value of field `f` as the codec reads it from the patch; false when the template has
// no such field or no entry of the layout carries its number.
bool answer_in_field(const template_struct& t, int16_t f, const uint8_t* msg, int n, int16_t& value)
{
    if (t.fsa == nullptr || f > t.fcnt)
        return false;
    bool carried = false;
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i) {
        const entry_kind k = kind_of(t.rsa[i]);
        carried = carried || (is_number(k) && field_number(t.rsa[i]) == f &&
                              inside(t.rsa[i].ro, number_width(k), n));
    }
    if (!carried)
        return false;
    const patch_layout layout = record_layout(t);
    std::vector<field_value> values = blank_values(layout);
    decode_patch(layout, msg, n, values);
    value = values[static_cast<size_t>(f)].fnum;
    return true;
}

// The answer to prompted entry `d` as the patch says it; false when the patch does not say it.
// Only the data bytes count: the first and the last byte are the message's frame.
bool answer_in_patch(const template_struct& t, const dump_req_struct& d, const uint8_t* msg, int n,
                     const std::vector<bool>& covered, int16_t& value)
{
    entry_kind k = kind_of(d);
    int width = number_width(k);
    if (is_number(k) && answer_field(d) > 0)
        return answer_in_field(t, answer_field(d), msg, n, value);
    if (!is_number(k) || d.dof < 1 || !inside(d.dof, width, n - 1))
        return false;
    if (!inside(d.dof, width, t.dump_req_lng))
        return false;  // the editor writes no answer outside its request
    if (const record_field_struct* e = number_at(t, d.dof, n)) {
        int16_t image = get_layout_number(msg, *e, kind_of(*e));
        value = sysex::unadjust_value(image, adjustment_code(*e), adjustment_operand(*e));
        return true;
    }
    for (int x = 0; x < width; ++x)
        if (covered[static_cast<size_t>(d.dof + x)])
            return false;
    // The editor sends its answers adjusted by the two numbers after the prompt.
    int16_t sent = get_number(msg, d.dof, k);
    value = sysex::unadjust_value(sent, adjustment_code(d), adjustment_operand(d));
    return true;
}

// The offsets of the `n`-byte message that the layout writes, one flag a byte: a patch is
// filed with every message the instrument keeps, so this is made without a node a byte.
std::vector<bool> covered_bytes(const template_struct& t, int n)
{
    std::vector<bool> covered(static_cast<size_t>(std::max(n, 0)), false);
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i) {
        const int from = t.rsa[i].ro;
        const int to = std::min(n, from + entry_width(t, t.rsa[i]));
        for (int off = std::max(from, 0); off < to; ++off)
            covered[static_cast<size_t>(off)] = true;
    }
    return covered;
}

}  // namespace

std::set<int> covered_offsets(const template_struct& t)
{
    std::set<int> covered;
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i)
        for (int x = 0; x < entry_width(t, t.rsa[i]); ++x)
            covered.insert(t.rsa[i].ro + x);
    return covered;
}

BankKey patch_key(const template_struct& t, const uint8_t* msg, int n, const BankKey& fallback)
{
    BankKey key;
    const std::vector<bool> covered = covered_bytes(t, n);
    for (int i = 1; t.dsa != nullptr && i <= t.dcnt; ++i) {
        const dump_req_struct& d = t.dsa[i];
        if (!is_prompted(d))
            continue;
        size_t k = key.size();
        int16_t answer = 0;
        if (!answer_in_patch(t, d, msg, n, covered, answer))
            answer = k < fallback.size() ? fallback[k] : 0;
        key.push_back(answer);
    }
    return key;
}

}  // namespace instrument
