#include "instrument/dump_request_match.h"

#include <algorithm>
#include <vector>

#include "instrument/layout_codes.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

void write_value(const dump_req_struct& d, int16_t value, uint8_t* buf, int n)
{
    if (!inside(d.dof, d.dl, n))
        return;
    if (d.dl == 1) {
        buf[d.dof] = static_cast<uint8_t>(value);
        return;
    }
    uint8_t hi;
    uint8_t lo;
    sysex::split14(value, hi, lo);
    bool reverse = d.dt[1] == 'R';
    buf[d.dof + (reverse ? 1 : 0)] = hi;
    buf[d.dof + (reverse ? 0 : 1)] = lo;
}

int16_t read_value(const dump_req_struct& d, const uint8_t* msg, int n)
{
    return inside(d.dof, d.dl, n) ? read_number(msg, d.dof, d.dl, d.dt[1]) : 0;
}

BankKey decode_key(const template_struct& t, const uint8_t* msg, int n, bool adjusted)
{
    BankKey key;
    for (int i = 1; i <= t.dcnt; ++i) {
        const dump_req_struct& d = t.dsa[i];
        if (!is_prompted(d))
            continue;
        int16_t v = writes_value(d) ? read_value(d, msg, n) : 0;
        key.push_back(adjusted ? sysex::unadjust_value(v, d.dd1, d.dd2) : v);
    }
    return key;
}

bool composes_to(const template_struct& t, const BankKey& key, bool adjusted, const uint8_t* msg,
                 int n)
{
    std::vector<uint8_t> buf(msg, msg + n);
    compose_dump_request(t, key, adjusted, buf.data(), n);
    return std::equal(buf.begin(), buf.end(), msg);
}

// A request without a single constant byte would be every message of its length.
bool has_constant(const template_struct& t, int n)
{
    for (int i = 1; i <= t.dcnt; ++i)
        if (code_is(t.dsa[i].dt, "CO") && inside(t.dsa[i].dof, 1, n))
            return true;
    return false;
}

}  // namespace

std::vector<const dump_req_struct*> prompted_list(const template_struct& t)
{
    std::vector<const dump_req_struct*> list;
    for (int i = 1; t.dsa != nullptr && i <= t.dcnt; ++i)
        if (is_prompted(t.dsa[i]))
            list.push_back(&t.dsa[i]);
    return list;
}

int prompted_entries(const template_struct& t) { return static_cast<int>(prompted_list(t).size()); }

void compose_dump_request(const template_struct& t, const BankKey& key, bool adjusted,
                          uint8_t* buf, int n)
{
    size_t k = 0;
    for (int i = 1; t.dsa != nullptr && i <= t.dcnt; ++i) {
        const dump_req_struct& d = t.dsa[i];
        if (is_prompted(d)) {
            int16_t v = k < key.size() ? key[k] : 0;
            ++k;
            if (writes_value(d))
                write_value(d, adjusted ? sysex::adjust_value(v, d.dd1, d.dd2) : v, buf, n);
        } else if (code_is(d.dt, "CO")) {
            if (inside(d.dof, 1, n))
                buf[d.dof] = static_cast<uint8_t>(d.dnum);
        } else if (inside(d.dof, 1, n)) {
            int sum = sysex::checksum_within(buf, n, d.dd2, d.dd3, d.dd1, d.dd4);
            if (sum >= 0)
                buf[d.dof] = static_cast<uint8_t>(sum);
        }
    }
}

// The editor may send the prompted values adjusted by the two numbers after the prompt, or as
// typed; the adjusted reading is tried first, as a template that gives an adjustment means it.
bool match_dump_request(const template_struct& t, const uint8_t* msg, int n, BankKey& key)
{
    if (t.dsa == nullptr || t.dump_req_lng <= 0 || n != t.dump_req_lng || !has_constant(t, n))
        return false;
    for (bool adjusted : {true, false}) {
        BankKey k = decode_key(t, msg, n, adjusted);
        if (composes_to(t, k, adjusted, msg, n)) {
            key = k;
            return true;
        }
    }
    return false;
}

}  // namespace instrument
