// The dump request: the variable bytes are asked of the user, then the whole message is
// composed from the template's entries, checksum included.
#include "patch/dump_request.h"

#include <cstdio>
#include <cstdlib>

#include "patch/codec.h"
#include "ui/kit.h"

namespace {

// The template handed to kE_prompt_dump_req.
template_struct* template_ptr = nullptr;

using patch_module::code_is;

const dump_req_struct* request_entry(int fldnum)
{
    const template_struct* tp = template_ptr;
    if (tp == nullptr || tp->dsa == nullptr || fldnum < 1 || fldnum > tp->dcnt)
        return nullptr;
    return &tp->dsa[fldnum];
}

// True when `count` bytes from `offset` lie inside the request buffer.
bool request_holds(int offset, int count)
{
    const template_struct* tp = template_ptr;
    if (tp->dump_req_ptr == nullptr)
        return false;
    return offset >= 0 && count >= 0 && offset + count <= tp->dump_req_lng;
}

}  // namespace

// The value a prompted entry writes: the answer with the adjustment of the two numbers after
// the prompt, the first the adjustment code and the second its operand, in the direction of
// a store. So a request that wants 0x20 + channel - 1 asks for the channel 1-16 with code 1
// and operand 31; the numbers 0,0 send the answer as typed.
int16_t dumpadjusted(int fldnum)
{
    const dump_req_struct* de = request_entry(fldnum);
    if (de == nullptr)
        return 0;
    return patch_module::adjust_value(de->dnum, de->dd1, de->dd2);
}

void dumpbyte(int fldnum)
{
    const dump_req_struct* de = request_entry(fldnum);
    if (de == nullptr || !request_holds(de->dof, 1))
        return;
    template_ptr->dump_req_ptr[de->dof] = static_cast<uint8_t>(dumpadjusted(fldnum));
}

namespace {

void dumppair(int fldnum, bool reverse)
{
    const dump_req_struct* de = request_entry(fldnum);
    if (de == nullptr || !request_holds(de->dof, 2))
        return;
    uint8_t hi;
    uint8_t lo;
    patch_module::split14(dumpadjusted(fldnum), hi, lo);
    uint8_t* out = template_ptr->dump_req_ptr + de->dof;
    out[reverse ? 1 : 0] = hi;
    out[reverse ? 0 : 1] = lo;
}

}  // namespace

void dumpint(int fldnum) { dumppair(fldnum, false); }
void dumpintreverse(int fldnum) { dumppair(fldnum, true); }

void dumpcons(int fldnum)
{
    const dump_req_struct* de = request_entry(fldnum);
    if (de == nullptr || !request_holds(de->dof, 1))
        return;
    template_ptr->dump_req_ptr[de->dof] = static_cast<uint8_t>(de->dnum);
}

void dumpchecksum(int fldnum)
{
    const dump_req_struct* de = request_entry(fldnum);
    if (de == nullptr || !request_holds(de->dof, 1))
        return;
    // A range outside the request would sum bytes that are not there: the entry is skipped.
    if (de->dd2 <= de->dd3 && !request_holds(de->dd2, de->dd3 - de->dd2 + 1))
        return;
    uint8_t* out = template_ptr->dump_req_ptr;
    out[de->dof] = patch_module::checksum_byte(out, de->dd2, de->dd3, de->dd1, de->dd4);
}

int kE_prompt_dump_req(template_struct* tp)
{
    template_ptr = tp;
    if (tp->dsa == nullptr)
        return 1;
    // Every answer is taken before any byte is written, so Esc at any prompt leaves the
    // request as it was.
    for (int d = 1; d <= tp->dcnt; ++d) {
        dump_req_struct& de = tp->dsa[d];
        if (de.dp == nullptr)
            continue;
        // The entry field is 3 characters wide; a value that needs more (a 16-bit number
        // may) offers its first 3.
        char number[8];
        std::snprintf(number, sizeof number, "%d", de.dnum);
        char data[4];
        std::snprintf(data, sizeof data, "%.3s", number);
        if (vPopGetStr(-1, -1, de.dp, data, 3) == 27)
            return 0;
        data[3] = '\0';
        de.dnum = static_cast<int16_t>(std::atoi(data));
    }
    for (int d = 1; d <= tp->dcnt; ++d) {
        const dump_req_struct& de = tp->dsa[d];
        if (code_is(de.dt, "HX") || code_is(de.dt, "HR")) {
            if (de.dl == 1)
                dumpbyte(d);
            else if (de.dl == 2 && de.dt[1] == 'X')
                dumpint(d);
            else if (de.dl == 2)
                dumpintreverse(d);
        } else if (code_is(de.dt, "CO")) {
            dumpcons(d);
        } else if (code_is(de.dt, "CS")) {
            dumpchecksum(d);
        }
    }
    return 1;
}
