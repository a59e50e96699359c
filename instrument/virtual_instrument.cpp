#include "instrument/virtual_instrument.h"

#include <algorithm>
#include <set>

#include "instrument/dump_request_match.h"
#include "instrument/dx7_voice.h"
#include "instrument/patch_bank.h"
#include "instrument/patch_key.h"
#include "instrument/phrase.h"
#include "protocol/midi_bytes.h"
#include "template/template_bank.h"

namespace instrument {

VirtualInstrument::VirtualInstrument(const std::string& directory)
    : VirtualInstrument(std::vector<std::string>{directory})
{
}

VirtualInstrument::VirtualInstrument(const std::vector<std::string>& directories)
{
    directory_read_ = true;
    for (const std::string& directory : directories)
        if (!load_instrument_templates(directory, templates_, refused_))
            directory_read_ = false;
    for (const auto& t : templates_) {
        longest_message_ =
            std::max<size_t>(longest_message_, std::max<int>(t->record.patch_lng, 0));
        longest_message_ =
            std::max<size_t>(longest_message_, std::max<int>(t->record.dump_req_lng, 0));
        if (t->record.bank == nullptr)
            continue;
        longest_message_ =
            std::max<size_t>(longest_message_, std::max<int>(t->record.bank->request_length, 0));
        for (const bank_form& form : t->record.bank->forms) {
            longest_message_ = std::max<size_t>(longest_message_, std::max<int>(form.length, 0));
            longest_message_ =
                std::max<size_t>(longest_message_, std::max<int>(form.store_length, 0));
        }
    }
}

// The sound plays out the last notes before it goes.
VirtualInstrument::~VirtualInstrument() = default;

void VirtualInstrument::clear_memory()
{
    voice_held_ = false;
    for (auto& t : templates_) {
        t->kept.clear();
        t->bank.clear();
        t->asked = false;
        t->last_key.clear();
    }
    in_exclusive_ = false;
    exclusive_too_long_ = false;
    exclusive_.clear();
    channel_message_.clear();
    before_exclusive_.clear();
    single_kept_ = nullptr;
    single_kept_bytes_.clear();
    out_ = MidiSender{};
    last_asked_ = nullptr;
    received_.clear();
    requests_answered_ = 0;
    patches_kept_ = 0;
    bad_checksums_ = 0;
    banks_kept_ = 0;
    messages_ignored_ = 0;
    phrases_started_ = 0;
}

std::vector<std::string> VirtualInstrument::template_names() const
{
    std::vector<std::string> names;
    for (const auto& t : templates_)
        names.push_back(t->name);
    return names;
}

const InstrumentTemplate* VirtualInstrument::find(const std::string& name) const
{
    for (const auto& t : templates_)
        if (t->name == name)
            return t.get();
    return nullptr;
}

void VirtualInstrument::log(uint8_t byte)
{
    if (received_.size() >= received_log_limit)
        received_.erase(received_.begin(), received_.begin() + received_log_limit / 2);
    received_.push_back(byte);
}

// Real-time bytes may stand anywhere, inside a System Exclusive message too, and leave it whole.
void VirtualInstrument::deliver(uint8_t byte, uint64_t t_us)
{
    log(byte);
    if (sound_) {
        sound_->time(t_us);
        if (heard_.feed(byte))
            sound_->message(heard_.msg, heard_.have, t_us);
    }
    if (midi::is_real_time(byte)) {
        realtime(byte, t_us);
        return;
    }
    if (byte == midi::sysex_start) {
        in_exclusive_ = true;
        exclusive_too_long_ = false;
        exclusive_.assign(1, byte);
        channel_message_.clear();  // System Exclusive ends running status
        return;
    }
    if (!in_exclusive_) {
        channel_byte(byte);  // channel and common messages: the instrument would sound them
        return;
    }
    if (midi::is_status(byte) && byte != midi::sysex_end) {
        // Any other status ends the message unfinished, and starts its own.
        in_exclusive_ = false;
        ++messages_ignored_;
        channel_byte(byte);
        return;
    }
    if (exclusive_.size() >= longest_message_)
        exclusive_too_long_ = true;
    else
        exclusive_.push_back(byte);
    if (byte == midi::sysex_end) {
        in_exclusive_ = false;
        exclusive(t_us);
    }
}

void VirtualInstrument::realtime(uint8_t byte, uint64_t t_us)
{
    if (byte == midi::start)
        start_phrase(t_us);
    else if (byte == midi::stop)
        stop_phrase(t_us);
}

// A request for one program is its program change and the data request after it; the data
// request alone is the single's, and asks for the patch being edited.
void VirtualInstrument::exclusive(uint64_t t_us)
{
    InstrumentTemplate* single_before = single_kept_;
    single_kept_ = nullptr;
    const bool taken =
        !exclusive_too_long_ && (answer_bank_request(t_us, true) || answer_request(t_us) ||
                                 answer_bank_request(t_us, false) || take_bank_message(t_us) ||
                                 take_store_message(single_before) || keep_patch(t_us));
    before_exclusive_.clear();
    if (!taken)
        ++messages_ignored_;
}

bool VirtualInstrument::answer_request(uint64_t t_us)
{
    const int n = static_cast<int>(exclusive_.size());
    for (auto& t : templates_) {
        BankKey key;
        if (!match_dump_request(t->record, exclusive_.data(), n, key))
            continue;
        auto kept = t->kept.find(key);
        std::vector<uint8_t> patch = kept != t->kept.end() ? kept->second : bank_patch(*t, key);
        if (patch.empty())
            continue;
        sound_patch(patch, t_us);
        out_.send(t_us + answer_delay_us, std::move(patch), false);
        t->asked = true;
        t->last_key = key;
        last_asked_ = t.get();
        ++requests_answered_;
        return true;
    }
    return false;
}

std::vector<uint8_t> VirtualInstrument::bank_patch(InstrumentTemplate& t, const BankKey& key)
{
    auto made = t.generated.find(key);
    if (made != t.generated.end())
        return made->second;
    std::vector<uint8_t> patch = generate_patch(t, key);
    fill_from_siblings(t, key, patch);
    if (t.generated.size() < generated_patch_limit)
        t.generated.emplace(key, patch);
    return patch;
}

// A patch too big for one screen is shown by several templates, a part each (the D-110's tone,
// a partial a screen): they make the same request for the same message, and the first of them
// in name order answers it, for whichever asked. Its patch takes the bytes that only the others
// show from the patches they would make, so every screen gets values of its own fields and not
// the zeros of bytes the answering template leaves alone.
void VirtualInstrument::fill_from_siblings(const InstrumentTemplate& t, const BankKey& key,
                                           std::vector<uint8_t>& patch)
{
    const int n = static_cast<int>(patch.size());
    const int request_length = t.record.dump_req_lng;
    if (n < 2 || request_length <= 0)
        return;
    std::vector<uint8_t> request(static_cast<size_t>(request_length), 0);
    compose_dump_request(t.record, key, true, request.data(), request_length);
    std::set<int> shown = covered_offsets(t.record);
    const std::vector<uint8_t> own = patch;
    for (auto& other : templates_) {
        BankKey asked;
        if (other.get() == &t ||
            !match_dump_request(other->record, request.data(), request_length, asked) ||
            asked != key || fit_patch(other->record, own.data(), n) != PatchFit::good)
            continue;
        std::vector<uint8_t> theirs = generate_patch(*other, key);
        if (theirs.size() != patch.size())
            continue;
        for (int off : covered_offsets(other->record))
            if (off > 0 && off < n - 1 && shown.insert(off).second)
                patch[static_cast<size_t>(off)] = theirs[static_cast<size_t>(off)];
    }
    write_checksums(t.record, patch.data(), n);
}

// A patch goes where the request for it will look: the answers that request carries are read
// from the patch's own bytes. What the patch does not say (a voice number that only its name
// shows) is taken from the request the template last answered, which is the editor's
// receive-edit-transmit round trip; before any request, it is 0, what the editor's prompts
// offer first.
bool VirtualInstrument::keep_patch(uint64_t t_us)
{
    const int n = static_cast<int>(exclusive_.size());
    std::vector<InstrumentTemplate*> order;
    if (last_asked_ != nullptr)
        order.push_back(last_asked_);
    for (auto& t : templates_)
        if (t.get() != last_asked_)
            order.push_back(t.get());
    for (InstrumentTemplate* t : order) {
        PatchFit fit = fit_patch(t->record, exclusive_.data(), n);
        if (fit == PatchFit::none)
            continue;
        if (fit == PatchFit::bad_checksum) {
            ++bad_checksums_;
            return true;
        }
        BankKey unsaid = t->asked ? t->last_key : BankKey(prompted_entries(t->record), 0);
        BankKey key = patch_key(t->record, exclusive_.data(), n, unsaid);
        if (t->kept.size() >= kept_patch_limit && t->kept.count(key) == 0)
            return false;
        t->kept[key] = exclusive_;
        sound_patch(exclusive_, t_us);
        ++patches_kept_;
        single_kept_ = t;
        single_kept_bytes_ = exclusive_;
        take_slot_of_single(*t);
        return true;
    }
    return false;
}

void VirtualInstrument::start_phrase(uint64_t t_us)
{
    out_.drop_phrase();
    out_.forget_running_status();
    for (size_t i = 0; i < phrase_length; ++i) {
        const PhraseEvent& e = phrase[i];
        out_.send(t_us + uint64_t{e.at_ms} * 1000,
                  std::vector<uint8_t>(e.bytes, e.bytes + e.length), true);
    }
    ++phrases_started_;
}

// Notes the phrase had begun are ended, so that nothing hangs when the recording stops.
void VirtualInstrument::stop_phrase(uint64_t t_us)
{
    if (out_.drop_phrase() > 0)
        out_.send(t_us, {midi::control_change, midi::all_notes_off, 0}, false);
}

bool VirtualInstrument::take(uint64_t t_us, uint8_t& byte)
{
    bool sent = out_.take(t_us, byte);
    if (sound_) {
        sound_->time(t_us);
        if (sent && played_.feed(byte))
            sound_->message(played_.msg, played_.have, t_us);
    }
    return sent;
}

// A DX7 voice is known by its bytes, whatever its template is called. It is held, sound or
// not, so that a sound attached later starts with it.
void VirtualInstrument::sound_patch(const std::vector<uint8_t>& patch, uint64_t t_us)
{
    if (!is_dx7_single(patch.data(), patch.size()))
        return;
    held_voice_ = dx7_voice_of(patch.data());
    voice_held_ = true;
    if (sound_)
        sound_->voice(held_voice_, t_us);
}

// The voice of the first template, in name order, whose answer to the first request (every
// prompt at 0, as the editor's prompts offer) would be a DX7 voice.
bool VirtualInstrument::first_dx7_voice(Dx7Voice& voice)
{
    for (auto& t : templates_) {
        if (t->record.patch_lng != static_cast<int>(dx7_single_length))
            continue;
        BankKey key(static_cast<size_t>(prompted_entries(t->record)), 0);
        auto kept = t->kept.find(key);
        std::vector<uint8_t> patch = kept != t->kept.end() ? kept->second : bank_patch(*t, key);
        if (is_dx7_single(patch.data(), patch.size())) {
            voice = dx7_voice_of(patch.data());
            return true;
        }
    }
    return false;
}

bool VirtualInstrument::holds_dx7_voice()
{
    Dx7Voice voice;
    return voice_held_ || first_dx7_voice(voice);
}

void VirtualInstrument::attach_sound(std::unique_ptr<SoundPlayer> player)
{
    sound_ = std::move(player);
    heard_ = ChannelParser{};
    played_ = ChannelParser{};
    Dx7Voice voice = held_voice_;
    if (sound_ && (voice_held_ || first_dx7_voice(voice)))
        sound_->voice(voice, 0);
}

uint64_t VirtualInstrument::next_byte_us() const { return out_.next_byte_us(); }

}  // namespace instrument
