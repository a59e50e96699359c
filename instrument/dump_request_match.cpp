#include "instrument/dump_request_match.h"

#include <algorithm>
#include <vector>

#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace instrument {

namespace {

// The prompted value that entry `d` writes into the message; 0 when it writes none there.
int16_t read_value(const dump_req_struct& d, const uint8_t* msg, int n)
{
    entry_kind k = kind_of(d);
    return is_number(k) && inside(d.dof, number_width(k), n) ? get_number(msg, d.dof, k) : 0;
}

BankKey decode_key(const template_struct& t, const uint8_t* msg, int n, bool adjusted)
{
    BankKey key;
    for (int i = 1; i <= t.dcnt; ++i) {
        const dump_req_struct& d = t.dsa[i];
        if (!is_prompted(d))
            continue;
        int16_t v = read_value(d, msg, n);
        if (adjusted)
            v = sysex::unadjust_value(v, adjustment_code(d), adjustment_operand(d));
        key.push_back(v);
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
        if (kind_of(t.dsa[i]) == entry_kind::constant && inside(t.dsa[i].dof, 1, n))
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

void compose_dump_request(const template_struct& t, const BankKey& key, bool adjusted, uint8_t* buf,
                          int n)
{
    size_t k = 0;
    for (int i = 1; t.dsa != nullptr && i <= t.dcnt; ++i) {
        const dump_req_struct& d = t.dsa[i];
        int16_t v = 0;
        if (is_prompted(d)) {
            v = k < key.size() ? key[k] : 0;
            ++k;
            if (adjusted)
                v = sysex::adjust_value(v, adjustment_code(d), adjustment_operand(d));
        }
        put_entry(buf, n, d.dof, d, kind_of(d), v);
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
