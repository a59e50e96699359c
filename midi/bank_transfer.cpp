// A bank in or out on one opening of the card: the open (line probe, reset, version), the settle
// wait and the reset that ends UART mode are each paid once for the whole bank, and a bank that
// takes a request a slot has its replies collected one after the other as they come.
#include "midi/bank_transfer.h"

#include <cstddef>

#include "bank/bank_file.h"
#include "bank/bank_layout.h"
#include "bank/bank_messages.h"
#include "bank/bank_request.h"
#include "bank/bank_slot.h"
#include "midi/reply_constants.h"
#include "midi/sysex.h"
#include "protocol/midi_bytes.h"
#include "template/template_bank.h"

namespace {

kM_bank_progress_fn bank_progress = nullptr;
// What the byte counts of the message being moved add to, for the progress in bytes.
int bytes_before = 0;
int bytes_total = 0;
// The most told so far: a message passed over before the reply (an echo of the request) starts
// the reply's count again, and the progress shown never goes back.
int bytes_told = 0;

void tell(int done, int total)
{
    if (bank_progress)
        bank_progress(done, total);
}

void tell_bytes(int bytes)
{
    if (bytes_before + bytes <= bytes_told)
        return;
    bytes_told = bytes_before + bytes;
    tell(bytes_told, bytes_total);
}

// A request's message goes out as it stands only when it is whole: a System Exclusive message
// with data bytes alone inside, or a channel message with all its data bytes (the DW-8000's
// program change before its data request). Anything else would reach the instrument as
// something other than was meant.
bool carriable_message(const uint8_t* bytes, const bank::midi_message& m)
{
    const uint8_t* msg = bytes + m.offset;
    const auto n = static_cast<int16_t>(m.length);
    if (m.sysex)
        return m.length <= INT16_MAX && sysex_carriable(msg, n);
    return midi::is_status(msg[0]) && msg[0] <= midi::last_channel_status &&
           m.length == static_cast<size_t>(1 + midi::data_length(msg[0]));
}

bool carriable_request(const std::vector<uint8_t>& request)
{
    if (request.empty() || request.size() > INT16_MAX)
        return false;
    for (const bank::midi_message& m : bank::split_messages(request.data(), request.size()))
        if (!carriable_message(request.data(), m))
            return false;
    return true;
}

// What a message is to the template: a bank message, a single, a store message, or none.
enum class message_kind { bank, single, store, other };

message_kind kind_of_message(const template_struct& tp, const uint8_t* msg, size_t n)
{
    const bank::bank_contents contents = bank::read_bank(tp, msg, n);
    if (contents.skipped == 0 && !contents.slots.empty())
        return contents.slots.front().form >= 0 ? message_kind::bank : message_kind::single;
    return bank::is_store(tp, msg, n) ? message_kind::store : message_kind::other;
}

bool has_store(const template_struct& tp)
{
    return tp.bank != nullptr && !tp.bank->forms.empty() && tp.bank->forms[0].store_length > 0;
}

// The reply progress of a single receive is another caller's; during a bank it is the bank's.
class ReplyProgress {
public:
    explicit ReplyProgress(kM_progress_fn progress) : before_(kM_set_reply_progress(progress)) {}
    ~ReplyProgress() { kM_set_reply_progress(before_); }
    ReplyProgress(const ReplyProgress&) = delete;
    ReplyProgress& operator=(const ReplyProgress&) = delete;

private:
    kM_progress_fn before_;
};

// The replies, each checked to be what its request asks for and taken into the library.
bool collect_replies(const template_struct& tp, const std::vector<std::vector<uint8_t>>& requests,
                     std::vector<uint8_t>& library)
{
    const bool per_slot = bank::request_per_slot(tp);
    const int total = per_slot ? static_cast<int>(requests.size()) : bank::reply_length(tp);
    std::vector<uint8_t> reply(static_cast<size_t>(bank::reply_length(tp)));
    bytes_before = 0;
    bytes_told = 0;
    bytes_total = total;
    ReplyProgress progress(per_slot ? nullptr : tell_bytes);
    tell(0, total);
    // A reply is the template's single, or its bank message, by their constants.
    const bank_form& form = tp.bank->forms[0];
    const std::vector<int16_t> constant =
        per_slot ? reply_constants(tp.rsa, tp.rcnt, static_cast<uint16_t>(reply.size()))
                 : reply_constants(form.message.data(), form.message.count(),
                                   static_cast<uint16_t>(reply.size()));
    for (size_t k = 0; k < requests.size(); ++k) {
        const std::vector<uint8_t>& request = requests[k];
        // The messages before the last (a program change) go first; the last is the request
        // that the reply answers, and that a far end that echoes gives back.
        const std::vector<bank::midi_message> parts =
            bank::split_messages(request.data(), request.size());
        for (size_t p = 0; p + 1 < parts.size(); ++p)
            if (!sysex_put(request.data() + parts[p].offset, static_cast<int16_t>(parts[p].length),
                           nullptr))
                return false;
        const bank::midi_message& last = parts.back();
        int16_t got = 0;
        // The settle wait after the first request gives the instrument its time to start; the
        // later replies are waited for by their first byte's time-out alone.
        if (!sysex_request_reply(request.data() + last.offset, static_cast<int16_t>(last.length),
                                 k == 0, reply.data(), static_cast<uint16_t>(reply.size()), &got,
                                 constant.data(), static_cast<int>(constant.size())))
            return false;
        const size_t n = static_cast<size_t>(got);
        const message_kind kind = kind_of_message(tp, reply.data(), n);
        // A single that carries its slot number must be the slot asked for, or the library
        // would hold it in another's place.
        const int carried = bank::read_slot_number(form.single, reply.data(), got);
        if (kind != (per_slot ? message_kind::single : message_kind::bank) ||
            (per_slot && carried >= 0 && carried != static_cast<int>(k))) {
            kM_set_failure(kM_incomplete);
            return false;
        }
        library.insert(library.end(), reply.begin(), reply.begin() + got);
        if (per_slot) {
            const std::vector<uint8_t> single(reply.begin(), reply.begin() + got);
            const std::vector<uint8_t> store = bank::store_message(tp, single, static_cast<int>(k));
            library.insert(library.end(), store.begin(), store.end());
            tell(static_cast<int>(k) + 1, total);
        }
    }
    return true;
}

// One message to send, and how far the bank is once it has gone: the slots stored (slot by
// slot) or the bytes sent.
struct outgoing {
    std::vector<uint8_t> bytes;
    message_kind kind;
    int done = 0;
};

struct send_plan {
    std::vector<outgoing> messages;
    bool by_bytes = false;  // a bank message is sent: progress in bytes
    int total = 0;
};

// The library's bank messages and singles in file order, each single with the store message
// that follows it in the file or else the one for its place in the run.
send_plan plan_send(const template_struct& tp, const std::vector<uint8_t>& library)
{
    send_plan plan;
    int singles = 0;
    bool store_due = false;
    auto store_missing = [&] {
        if (!store_due)
            return;
        store_due = false;
        const std::vector<uint8_t> store =
            bank::store_message(tp, plan.messages.back().bytes, singles - 1);
        if (!store.empty())
            plan.messages.push_back({store, message_kind::store});
    };
    for (const bank::midi_message& m : bank::split_messages(library.data(), library.size())) {
        if (!m.sysex)
            continue;
        const uint8_t* msg = library.data() + m.offset;
        std::vector<uint8_t> bytes(msg, msg + m.length);
        switch (kind_of_message(tp, msg, m.length)) {
        case message_kind::bank:
            store_missing();
            plan.by_bytes = true;
            plan.messages.push_back({std::move(bytes), message_kind::bank});
            break;
        case message_kind::single:
            store_missing();
            plan.messages.push_back({std::move(bytes), message_kind::single});
            ++singles;
            store_due = has_store(tp);
            break;
        case message_kind::store:
            if (store_due) {
                plan.messages.push_back({std::move(bytes), message_kind::store});
                store_due = false;
            }
            break;
        case message_kind::other: break;
        }
    }
    store_missing();
    // A slot is stored once its single and the store message after it have gone.
    int bytes = 0;
    int slots = 0;
    for (size_t i = 0; i < plan.messages.size(); ++i) {
        outgoing& o = plan.messages[i];
        bytes += static_cast<int>(o.bytes.size());
        const bool store_follows =
            i + 1 < plan.messages.size() && plan.messages[i + 1].kind == message_kind::store;
        if (o.kind == message_kind::store || (o.kind == message_kind::single && !store_follows))
            ++slots;
        o.done = plan.by_bytes ? bytes : slots;
    }
    plan.total = plan.by_bytes ? bytes : slots;
    return plan;
}

bool put_messages(const send_plan& plan)
{
    bytes_before = 0;
    bytes_told = 0;
    bytes_total = plan.total;
    tell(0, plan.total);
    int done = 0;
    for (const outgoing& o : plan.messages) {
        if (!sysex_put(o.bytes.data(), static_cast<int16_t>(o.bytes.size()),
                       plan.by_bytes ? tell_bytes : nullptr))
            return false;
        bytes_before = o.done;
        if (!plan.by_bytes && o.done != done)
            tell(o.done, plan.total);
        done = o.done;
    }
    return sysex_settle();
}

}  // namespace

void kM_set_bank_progress(kM_bank_progress_fn progress) { bank_progress = progress; }

int kM_receive_bank(template_struct* tp, std::vector<uint8_t>& library)
{
    library.clear();
    if (tp == nullptr || !bank::has_bank_request(*tp) || bank::reply_length(*tp) <= 0) {
        kM_set_failure(kM_no_answer);
        return 0;
    }
    const bool per_slot = bank::request_per_slot(*tp);
    std::vector<std::vector<uint8_t>> requests;
    for (int k = 0; k < bank::request_count(*tp); ++k) {
        requests.push_back(bank::compose_bank_request(*tp, per_slot ? k : 0));
        if (!carriable_request(requests.back())) {
            kM_set_failure(kM_uncarriable);
            return 0;
        }
    }
    if (!sysex_open(tp->MIDI_interrupt_address, true))
        return 0;
    sysex_uart_mode();
    std::vector<uint8_t> got;
    const bool received = collect_replies(*tp, requests, got);
    sysex_close();
    if (!received)
        return 0;
    library = std::move(got);
    kM_set_failure(kM_none);
    return 1;
}

int kM_send_bank(template_struct* tp, const std::vector<uint8_t>& library)
{
    if (tp == nullptr) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    const send_plan plan = plan_send(*tp, library);
    bool carriable = !plan.messages.empty();
    for (const outgoing& o : plan.messages)
        carriable = carriable && o.bytes.size() <= INT16_MAX &&
                    sysex_carriable(o.bytes.data(), static_cast<int16_t>(o.bytes.size()));
    if (!carriable) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    if (!sysex_open(tp->MIDI_interrupt_address, false))
        return 0;
    sysex_uart_mode();
    const bool sent = put_messages(plan);
    sysex_close();
    if (!sent)
        return 0;
    kM_set_failure(kM_none);
    return 1;
}
