/*
 * Works out how many bank requests to send, how long each reply is, and the bytes of each request.
 * A slot number entry in the request decides between one request per slot and one for the whole
 * bank, and the count and reply length both follow from it.
 */
#include "bank/bank_request.h"

#include "bank/bank_file.h"

#include "patch/dump_request.h"
#include "patch/entry_bytes.h"
#include "patch/sysex_arith.h"
#include "template/template_bank.h"

namespace bank {

bool has_bank_request(const template_struct& tp)
{
    // Entry 0 is not composed, so a list of size 1 holds no request.
    return tp.bank != nullptr && tp.bank->request_length > 0 && tp.bank->request.size() > 1 &&
           !tp.bank->forms.empty() && tp.bank->forms[0].slots > 0;
}

bool request_per_slot(const template_struct& tp)
{
    if (tp.bank == nullptr)
        return false;
    for (const dump_req_struct& e : tp.bank->request)
        if (is_slot_number(e.dt))
            return true;
    return false;
}

int request_count(const template_struct& tp)
{
    if (!has_bank_request(tp))
        return 0;
    return request_per_slot(tp) ? tp.bank->forms[0].slots : 1;
}

int reply_length(const template_struct& tp)
{
    if (!has_bank_request(tp))
        return 0;
    const int length = tp.bank->forms[0].length;
    // A form without a bank length also falls back to the single's length.
    return request_per_slot(tp) || length <= 0 ? single_length(tp) : length;
}

std::vector<uint8_t> compose_bank_request(const template_struct& tp, int slot)
{
    if (!has_bank_request(tp))
        return {};
    std::vector<uint8_t> msg(static_cast<size_t>(tp.bank->request_length), 0);
    const int n = static_cast<int>(msg.size());
    // Entries are written in list order, so a checksum must follow the slot number it covers.
    for (size_t i = 1; i < tp.bank->request.size(); ++i) {
        const dump_req_struct& e = tp.bank->request[i];
        if (!is_slot_number(e.dt)) {
            compose_request_entry(e, msg.data(), n);
            continue;
        }
        // first + slot, adjusted, as the layout's slot number entries write it.
        const int16_t value =
            sysex::adjust_value(static_cast<int16_t>(e.dnum + slot), e.dd1, e.dd2);
        put_number(msg.data(), n, e.dof, e.dl == 2 ? entry_kind::pair : entry_kind::byte, value);
    }
    return msg;
}

}  // namespace bank
