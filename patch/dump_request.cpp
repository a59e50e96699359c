// The dump request: the variable bytes are asked of the user, then the whole message is
// composed from the template's entries, checksum included.
#include "patch/dump_request.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "patch/entry_bytes.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// The template handed to kE_prompt_dump_req.
template_struct* template_ptr = nullptr;

const dump_req_struct* request_entry(const template_struct& tp, int fldnum)
{
    if (tp.dsa == nullptr || fldnum < 1 || fldnum > tp.dcnt)
        return nullptr;
    return &tp.dsa[fldnum];
}

// How many request bytes entries may write: none without a buffer.
int request_limit(const template_struct& tp)
{
    return tp.dump_req_ptr == nullptr ? 0 : std::max<int>(tp.dump_req_lng, 0);
}

// Writes entry `fldnum` as a number, constant or checksum entry of kind `k`. A checksum range
// outside the request would sum bytes that are not there: such an entry writes nothing.
void dumpbytes(template_struct& tp, int fldnum, entry_kind k)
{
    const dump_req_struct* de = request_entry(tp, fldnum);
    if (de != nullptr)
        put_entry(tp.dump_req_ptr, request_limit(tp), de->dof, *de, k, dumpadjusted(tp, fldnum));
}

// Puts one question; false when it was left with Esc.
bool ask(dump_req_struct& de)
{
    // The entry field is 3 characters wide; a value that needs more (a 16-bit number may)
    // offers its first 3.
    char number[8];
    std::snprintf(number, sizeof number, "%d", de.dnum);
    char data[4];
    std::snprintf(data, sizeof data, "%.3s", number);
    if (vPopGetStr(-1, -1, de.dp, data, 3) == key::esc)
        return false;
    data[3] = '\0';
    de.dnum = static_cast<int16_t>(std::atoi(data));
    return true;
}

}  // namespace

// The value a prompted entry writes: the answer with the adjustment of the two numbers after
// the prompt, the first the adjustment code and the second its operand, in the direction of
// a store. So a request that wants 0x20 + channel - 1 asks for the channel 1-16 with code 1
// and operand 31; the numbers 0,0 send the answer as typed.
int16_t dumpadjusted(const template_struct& tp, int fldnum)
{
    const dump_req_struct* de = request_entry(tp, fldnum);
    if (de == nullptr)
        return 0;
    return sysex::adjust_value(prompted_value(*de), adjustment_code(*de), adjustment_operand(*de));
}

void dumpbyte(template_struct& tp, int fldnum) { dumpbytes(tp, fldnum, entry_kind::byte); }
void dumpint(template_struct& tp, int fldnum) { dumpbytes(tp, fldnum, entry_kind::pair); }
void dumpintreverse(template_struct& tp, int fldnum)
{
    dumpbytes(tp, fldnum, entry_kind::pair_reverse);
}
void dumpcons(template_struct& tp, int fldnum) { dumpbytes(tp, fldnum, entry_kind::constant); }
void dumpchecksum(template_struct& tp, int fldnum) { dumpbytes(tp, fldnum, entry_kind::checksum); }

namespace {

using dump_step = void (*)(template_struct&, int);

// A request names no field, so it has no text entries, and it has no nibble entries.
const entry_steps<dump_step> dump_steps = {nullptr, nullptr,        nullptr,  dumpbyte,
                                           dumpint, dumpintreverse, dumpcons, dumpchecksum,
                                           nullptr, nullptr,        nullptr};

}  // namespace

void composedumpreq(template_struct& tp)
{
    // A checksum sums the request as the entries before it have left it.
    for (int d = 1; tp.dsa != nullptr && d <= tp.dcnt; ++d)
        if (dump_step step = step_for(dump_steps, kind_of(tp.dsa[d])))
            step(tp, d);
}

void compose_request_entry(const dump_req_struct& de, uint8_t* msg, int n)
{
    const entry_kind k = kind_of(de);
    if (k == entry_kind::none)
        return;
    const int16_t value =
        sysex::adjust_value(prompted_value(de), adjustment_code(de), adjustment_operand(de));
    put_entry(msg, msg == nullptr ? 0 : std::max(n, 0), de.dof, de, k, value);
}

int ask_request_prompts(dump_req_struct* entries, int16_t count)
{
    if (entries == nullptr)
        return 1;
    // Every answer is taken before any byte is written, and an earlier answer comes back as
    // it was when a later question is left, so Esc at any prompt leaves the request as it was.
    std::vector<int16_t> before;
    for (int d = 1; d <= count; ++d)
        before.push_back(entries[d].dnum);
    for (int d = 1; d <= count; ++d) {
        if (entries[d].dp == nullptr)
            continue;
        // A question the request puts twice (the channel of a program change and of the
        // System Exclusive message after it) is asked once; the later entry takes the answer.
        const dump_req_struct* earlier = nullptr;
        for (int e = 1; e < d && earlier == nullptr; ++e)
            if (entries[e].dp != nullptr && std::strcmp(entries[e].dp, entries[d].dp) == 0)
                earlier = &entries[e];
        if (earlier != nullptr) {
            entries[d].dnum = earlier->dnum;
            continue;
        }
        if (!ask(entries[d])) {
            for (int i = 1; i <= count; ++i)
                entries[i].dnum = before[static_cast<size_t>(i - 1)];
            return 0;
        }
    }
    return 1;
}

int kE_prompt_dump_req(template_struct* tp)
{
    template_ptr = tp;
    if (tp->dsa == nullptr)
        return 1;
    // Every answer is taken before any byte is written, so Esc at any prompt leaves the
    // request as it was.
    for (int d = 1; d <= tp->dcnt; ++d)
        if (tp->dsa[d].dp != nullptr && !ask(tp->dsa[d]))
            return 0;
    composedumpreq(*tp);
    return 1;
}
