// The built-in instrument at the far end of the card's cable. It is built to the templates of
// its directory and knows no instrument but them. It answers a template's dump request with a
// patch of its bank in that template's layout: the patch the request's answers name, one it
// was sent for them or else one generated from them. A patch it is sent is kept where the
// request for it looks: the device, channel and number bytes of the patch say which request
// that is, the same way the bytes of a request do, so a DX7 voice whose channel byte says
// channel 1 is what the request for channel 1 gets back, whether it came before any request or
// after one. Templates that show one patch a part each make one request, which the first of
// them answers with values in every part. On MIDI Start it plays a short phrase. It shows
// nothing on the screen; what it received and did is there for tests to read.
//
// Given a sound (attach_sound), it sounds the DX7 voice it holds: the one it was last sent, or
// the one it last answered a request with, or else the one its bank would answer the first
// request with. What it plays itself and the channel messages that reach its MIDI IN are
// played with that voice; where its own playing comes back through the card's thru, the two
// sound as one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/midi_port.h"
#include "instrument/channel_parser.h"
#include "instrument/instrument_templates.h"
#include "instrument/midi_sender.h"
#include "instrument/sound_player.h"

namespace instrument {

class VirtualInstrument : public card::MidiPort {
public:
    // The instrument's processing time from the end of a request to its answer.
    static constexpr uint64_t answer_delay_us = 2000;
    // The patches one template's memory holds, as a real instrument's memory is finite.
    static constexpr size_t kept_patch_limit = 4096;
    // The generated patches one template keeps at hand; past it they are built each time.
    static constexpr size_t generated_patch_limit = 4096;
    // How much of what it received the instrument keeps for tests.
    static constexpr size_t received_log_limit = 1u << 20;

    explicit VirtualInstrument(const std::string& directory);
    // The templates of several directories, in order: a name found in an earlier one hides
    // the same name in a later one, as the editor's own search does.
    explicit VirtualInstrument(const std::vector<std::string>& directories);

    ~VirtualInstrument() override;
    VirtualInstrument(const VirtualInstrument&) = delete;
    VirtualInstrument& operator=(const VirtualInstrument&) = delete;

    void deliver(uint8_t byte, uint64_t t_us) override;
    bool take(uint64_t t_us, uint8_t& byte) override;
    uint64_t next_byte_us() const override;

    // Back to how it was when it started, its templates kept: no patch it was sent, nothing
    // asked, nothing on its way out, nothing counted.
    void clear_memory();

    // The DX7 voice it would sound now, if it holds one: whether it has a use for a sound.
    bool holds_dx7_voice();
    // From now on it sounds what it plays and hears through `player`.
    void attach_sound(std::unique_ptr<SoundPlayer> player);
    SoundPlayer* sound() const { return sound_.get(); }

    // What tests read.
    bool directory_read() const { return directory_read_; }
    const std::vector<std::string>& refused_templates() const { return refused_; }
    std::vector<std::string> template_names() const;
    // The template of that file name as loaded (upper case, e.g. DX7.TEM); null if none.
    const InstrumentTemplate* find(const std::string& name) const;
    // Every byte that arrived from the card's MIDI OUT, the most recent megabyte of it.
    const std::vector<uint8_t>& received() const { return received_; }
    int requests_answered() const { return requests_answered_; }
    int patches_kept() const { return patches_kept_; }
    int bad_checksums() const { return bad_checksums_; }
    int banks_kept() const { return banks_kept_; }
    int messages_ignored() const { return messages_ignored_; }
    int phrases_started() const { return phrases_started_; }

private:
    void log(uint8_t byte);
    void realtime(uint8_t byte, uint64_t t_us);
    void exclusive(uint64_t t_us);
    bool answer_request(uint64_t t_us);
    std::vector<uint8_t> bank_patch(InstrumentTemplate& t, const BankKey& key);
    void fill_from_siblings(const InstrumentTemplate& t, const BankKey& key,
                            std::vector<uint8_t>& patch);
    bool keep_patch(uint64_t t_us);
    bool first_dx7_voice(Dx7Voice& voice);
    void sound_patch(const std::vector<uint8_t>& patch, uint64_t t_us);
    // The bank (virtual_instrument_bank.cpp).
    void channel_byte(uint8_t byte);
    bool answer_bank_request(uint64_t t_us, bool after_channel_message);
    std::vector<uint8_t> bank_reply(InstrumentTemplate& t, int slot);
    std::vector<uint8_t>& bank_memory(InstrumentTemplate& t);
    bool take_bank_message(uint64_t t_us);
    bool take_store_message(InstrumentTemplate* single_before);
    void take_slot_of_single(InstrumentTemplate& t);
    void file_slots_as_singles(InstrumentTemplate& t);
    void start_phrase(uint64_t t_us);
    void stop_phrase(uint64_t t_us);

    InstrumentTemplates templates_;
    std::vector<std::string> refused_;
    bool directory_read_ = false;
    size_t longest_message_ = 0;

    // MIDI IN of the instrument: the System Exclusive message being received.
    bool in_exclusive_ = false;
    bool exclusive_too_long_ = false;
    std::vector<uint8_t> exclusive_;

    // The channel message being received, and the last one whole just before the System
    // Exclusive message now coming (the program change of a request for one program).
    std::vector<uint8_t> channel_message_;
    std::vector<uint8_t> before_exclusive_;
    // The template of the single kept from the message before, and its bytes, for a store
    // message that follows it.
    InstrumentTemplate* single_kept_ = nullptr;
    std::vector<uint8_t> single_kept_bytes_;

    MidiSender out_;
    InstrumentTemplate* last_asked_ = nullptr;

    // Its sound: null while it has none.
    std::unique_ptr<SoundPlayer> sound_;
    ChannelParser heard_;   // MIDI IN
    ChannelParser played_;  // its own MIDI OUT
    // The DX7 voice it was last sent or answered with.
    bool voice_held_ = false;
    Dx7Voice held_voice_{};

    std::vector<uint8_t> received_;
    int requests_answered_ = 0;
    int patches_kept_ = 0;
    int bad_checksums_ = 0;
    int banks_kept_ = 0;
    int messages_ignored_ = 0;
    int phrases_started_ = 0;
};

}  // namespace instrument
