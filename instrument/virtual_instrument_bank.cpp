// The instrument's banks: the memory a bank-describing template's patches live in, asked for
// and filled through the template's own bank messages, singles and store messages.
#include <algorithm>

#include "bank/bank_file.h"
#include "bank/bank_layout.h"
#include "bank/bank_request.h"
#include "bank/bank_slot.h"
#include "instrument/bank_request_match.h"
#include "instrument/dump_request_match.h"
#include "instrument/patch_bank.h"
#include "instrument/patch_key.h"
#include "instrument/virtual_instrument.h"
#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "protocol/midi_bytes.h"
#include "template/template_bank.h"

namespace instrument {

namespace {

// Every checksum of the bank message's own entries, summed over the message as it came.
bool checksums_right(const bank_form& form, const std::vector<uint8_t>& msg)
{
    const int n = static_cast<int>(msg.size());
    for (int i = 1; i <= form.message.count(); ++i) {
        const record_field_struct& e = form.message.list[static_cast<size_t>(i)];
        if (kind_of(e) != entry_kind::checksum || !inside(e.ro, 1, n))
            continue;
        const int sum = checksum_of(e, msg.data(), n);
        if (sum >= 0 && msg[static_cast<size_t>(e.ro)] != static_cast<uint8_t>(sum))
            return false;
    }
    return true;
}

}  // namespace

// Running status carries on after a whole channel message, as a sender may use it.
void VirtualInstrument::channel_byte(uint8_t byte)
{
    if (midi::is_status(byte)) {
        channel_message_.clear();
        before_exclusive_.clear();
        if (byte <= midi::last_channel_status)
            channel_message_.push_back(byte);
        return;
    }
    if (channel_message_.empty())
        return;
    channel_message_.push_back(byte);
    if (channel_message_.size() ==
        static_cast<size_t>(1 + midi::data_length(channel_message_[0]))) {
        before_exclusive_ = channel_message_;
        channel_message_.resize(1);
    }
}

bool VirtualInstrument::answer_bank_request(uint64_t t_us, bool after_channel_message)
{
    if (after_channel_message && before_exclusive_.empty())
        return false;
    std::vector<uint8_t> request =
        after_channel_message ? before_exclusive_ : std::vector<uint8_t>{};
    request.insert(request.end(), exclusive_.begin(), exclusive_.end());
    const int n = static_cast<int>(request.size());
    for (auto& t : templates_) {
        int slot = 0;
        if (!match_bank_request(t->record, request.data(), n, slot))
            continue;
        std::vector<uint8_t> reply = bank_reply(*t, slot);
        if (reply.empty())
            continue;
        out_.send(t_us + answer_delay_us, std::move(reply), false);
        ++requests_answered_;
        return true;
    }
    return false;
}

// A request for one slot gets that slot as the single; a request for the bank, the bank.
std::vector<uint8_t> VirtualInstrument::bank_reply(InstrumentTemplate& t, int slot)
{
    const std::vector<uint8_t>& memory = bank_memory(t);
    if (!bank::request_per_slot(t.record))
        return memory;
    const bank::bank_contents contents = bank::read_bank(t.record, memory.data(), memory.size());
    if (slot < 0 || static_cast<size_t>(slot) >= contents.slots.size())
        return {};
    return bank::extract_slot(t.record, memory.data(), contents.slots[static_cast<size_t>(slot)]);
}

// Each slot starts as the patch the single's request for that slot gets (one the instrument
// was sent for it, or the one it makes), with the answers of the last bank request.
std::vector<uint8_t>& VirtualInstrument::bank_memory(InstrumentTemplate& t)
{
    if (!t.bank.empty())
        return t.bank;
    const template_struct& r = t.record;
    const BankKey answers = bank_answers(r);
    const int slots = bank::bank_slots(r);
    std::vector<std::vector<uint8_t>> singles;
    for (int k = 0; k < slots; ++k) {
        const BankKey key = slot_key(r, answers, k);
        auto kept = t.kept.find(key);
        singles.push_back(kept != t.kept.end() ? kept->second : bank_patch(t, key));
    }
    if (singles.empty())
        return t.bank;
    std::vector<uint8_t> library = bank::create_bank(r, singles[0]);
    const bank::bank_contents contents = bank::read_bank(r, library.data(), library.size());
    const size_t filled = std::min(contents.slots.size(), singles.size());
    for (size_t k = 1; k < filled; ++k)
        bank::merge_slot(r, library, contents.slots[k], static_cast<int>(k), singles[k]);
    t.bank = std::move(library);
    return t.bank;
}

// A bank message of the first form is the memory from now on, byte for byte; one of another
// form (the K4's all-data dump) has its slots put into the memory's. The first template in
// name order whose bank it is keeps it, the one that answers its request.
bool VirtualInstrument::take_bank_message(uint64_t t_us)
{
    for (auto& t : templates_) {
        const template_struct& r = t->record;
        if (!bank::has_bank(r))
            continue;
        const bank::bank_contents got = bank::read_bank(r, exclusive_.data(), exclusive_.size());
        if (got.skipped != 0 || got.slots.empty() || got.slots.front().form < 0)
            continue;
        const bank_form& form = r.bank->forms[static_cast<size_t>(got.slots.front().form)];
        if (!checksums_right(form, exclusive_)) {
            ++bad_checksums_;
            return true;
        }
        if (got.slots.front().form == 0) {
            t->bank = exclusive_;
        } else {
            // A memory made now takes the bank's own bytes (its channel) from the one sent.
            if (t->bank.empty())
                t->bank = bank::create_bank(r, bank::extract_slot(r, exclusive_.data(),
                                                                  got.slots.front()));
            std::vector<uint8_t>& memory = bank_memory(*t);
            const bank::bank_contents mine = bank::read_bank(r, memory.data(), memory.size());
            for (const bank::slot_place& place : got.slots) {
                if (place.index < 0 || static_cast<size_t>(place.index) >= mine.slots.size())
                    continue;
                const std::vector<uint8_t> single = bank::extract_slot(r, exclusive_.data(), place);
                bank::merge_slot(r, memory, mine.slots[static_cast<size_t>(place.index)],
                                 place.index, single);
            }
        }
        file_slots_as_singles(*t);
        ++banks_kept_;
        // The bank's first voice sounds from now on, as a synthesizer that has loaded a bank
        // plays its first program; an instrument no engine knows stays as it was.
        const std::vector<uint8_t>& memory = bank_memory(*t);
        const bank::bank_contents now = bank::read_bank(r, memory.data(), memory.size());
        if (!now.slots.empty())
            sound_patch(bank::extract_slot(r, memory.data(), now.slots.front()), t_us);
        return true;
    }
    return false;
}

// Where the single's request asks for a slot, each slot of the bank is from now on what that
// request gets, filed as a single sent to the instrument is.
void VirtualInstrument::file_slots_as_singles(InstrumentTemplate& t)
{
    const template_struct& r = t.record;
    if (!single_carries_slot(r))
        return;
    const bank::bank_contents mine = bank::read_bank(r, t.bank.data(), t.bank.size());
    const BankKey unsaid = t.asked ? t.last_key : BankKey(prompted_entries(r), 0);
    for (size_t k = 0; k < mine.slots.size(); ++k) {
        const std::vector<uint8_t> single = bank::extract_slot(r, t.bank.data(), mine.slots[k]);
        const int n = static_cast<int>(single.size());
        if (fit_patch(r, single.data(), n) != PatchFit::good)
            continue;
        const BankKey key = patch_key(r, single.data(), n, unsaid);
        if (t.kept.size() < kept_patch_limit || t.kept.count(key) != 0)
            t.kept[key] = single;
    }
}

// The single just before goes into the slot that the store message names.
bool VirtualInstrument::take_store_message(InstrumentTemplate* single_before)
{
    if (single_before == nullptr)
        return false;
    const template_struct& r = single_before->record;
    const int n = static_cast<int>(exclusive_.size());
    if (!bank::is_store(r, exclusive_.data(), exclusive_.size()))
        return false;
    const int slot = bank::read_slot_number(r.bank->forms[0].store, exclusive_.data(), n);
    std::vector<uint8_t>& memory = bank_memory(*single_before);
    const bank::bank_contents mine = bank::read_bank(r, memory.data(), memory.size());
    if (slot >= 0 && static_cast<size_t>(slot) < mine.slots.size())
        bank::merge_slot(r, memory, mine.slots[static_cast<size_t>(slot)], slot,
                         single_kept_bytes_);
    return true;
}

// A single that carries its slot number (a K4 single, a D-110 tone) is that slot of a bank
// the memory holds already; one made later takes it from the patches kept.
void VirtualInstrument::take_slot_of_single(InstrumentTemplate& t)
{
    const template_struct& r = t.record;
    if (t.bank.empty() || !bank::has_bank(r))
        return;
    const int n = static_cast<int>(exclusive_.size());
    const int slot = bank::read_slot_number(r.bank->forms[0].single, exclusive_.data(), n);
    const bank::bank_contents mine = bank::read_bank(r, t.bank.data(), t.bank.size());
    if (slot >= 0 && static_cast<size_t>(slot) < mine.slots.size())
        bank::merge_slot(r, t.bank, mine.slots[static_cast<size_t>(slot)], slot, exclusive_);
}

}  // namespace instrument
