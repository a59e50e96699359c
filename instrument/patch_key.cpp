#include "instrument/patch_key.h"

#include <algorithm>
#include <vector>

#include "instrument/layout_codes.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

// How many image bytes a layout entry writes.
int entry_width(const template_struct& t, const record_field_struct& e)
{
    if (code_is(e.rt, "CO") || code_is(e.rt, "CS"))
        return 1;
    if (is_number_entry(e))
        return e.rl;
    if (!code_is(e.rt, "A1") && !code_is(e.rt, "A2"))
        return 0;
    if (t.fsa == nullptr || e.rd1 < 1 || e.rd1 > t.fcnt)
        return 0;
    int characters = std::clamp<int>(t.fsa[e.rd1].fl, 0, max_field_length);
    return e.rt[1] == '2' ? 2 * characters : characters;
}

// The layout's number at `offset` whose bytes the store writes last, so the one the byte keeps.
const record_field_struct* number_at(const template_struct& t, int offset, int n)
{
    const record_field_struct* found = nullptr;
    for (int i = 1; t.rsa != nullptr && i <= t.rcnt; ++i) {
        const record_field_struct& e = t.rsa[i];
        if (is_number_entry(e) && e.ro == offset && inside(e.ro, e.rl, n))
            found = &e;
    }
    return found;
}

// The answer to prompted entry `d` as the patch says it; false when the patch does not say it.
// Only the data bytes count: the first and the last byte are the message's frame.
bool answer_in_patch(const template_struct& t, const dump_req_struct& d, const uint8_t* msg,
                     int n, const std::vector<bool>& covered, int16_t& answer)
{
    if (!writes_value(d) || d.dof < 1 || !inside(d.dof, d.dl, n - 1))
        return false;
    if (!inside(d.dof, d.dl, t.dump_req_lng))
        return false;  // the editor writes no answer outside its request
    if (const record_field_struct* e = number_at(t, d.dof, n)) {
        answer = sysex::unadjust_value(read_entry_number(msg, *e), e->rd2, e->rd3);
        return true;
    }
    for (int x = 0; x < d.dl; ++x)
        if (covered[static_cast<size_t>(d.dof + x)])
            return false;
    // The editor sends its answers adjusted by the two numbers after the prompt.
    answer = sysex::unadjust_value(read_number(msg, d.dof, d.dl, d.dt[1]), d.dd1, d.dd2);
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
