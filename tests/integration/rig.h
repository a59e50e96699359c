// The whole setup the integration tests run on: a working directory holding copies of the
// shipped templates, the emulated PC on its virtual clock, the card on its bus and the
// built-in instrument at the far end of its cable, with a tap on the cable that notes the time
// of every byte either way (the instrument keeps what it heard, but not when).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "card/midi_port.h"
#include "card/mpu401.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "tests/support/channel_messages.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace kelvo_integration {

inline const char* const shipped_templates[] = {"EXAMPLE.TEM", "DX7.TEM",    "K1.TEM",
                                                "K4.TEM",      "K4F.TEM",    "D110.TEM",
                                                "D110P2.TEM",  "D110P3.TEM", "D110P4.TEM",
                                                "DX21.TEM",    "DW8000.TEM", "MATRIX.TEM",
                                                "MATRIX2.TEM", "MATRIX3.TEM"};

// A fresh directory with the shipped templates in it, made the working directory for as long
// as it lives, as the editor finds templates and patches by short names.
class TemplateDir : public kelvo_test::TempDir {
public:
    TemplateDir() : TempDir("kelvo-int")
    {
        for (const char* name : shipped_templates)
            std::filesystem::copy_file(kelvo_test::shipped_template(name), file(name));
    }

private:
    kelvo_test::WorkIn in_dir_{path()};
};

struct TimedByte {
    uint8_t byte;
    uint64_t t_us;
};

// Passes everything between the card and the instrument and notes each byte with its time.
// The instrument's MIDI OUT can be unplugged: it then plays on, but nothing of it reaches the
// card.
class Tap : public card::MidiPort {
public:
    explicit Tap(card::MidiPort& inner) : inner_(inner) {}

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        heard.push_back({byte, t_us});
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (!out_plugged || !inner_.take(t_us, byte))
            return false;
        sent.push_back({byte, t_us});
        return true;
    }
    uint64_t next_byte_us() const override
    {
        return out_plugged ? inner_.next_byte_us() : UINT64_MAX;
    }

    bool out_plugged = true;
    std::vector<TimedByte> heard;  // card to instrument, at the time each byte arrived
    std::vector<TimedByte> sent;   // instrument to card, at the time the card took each byte

private:
    card::MidiPort& inner_;
};

// The PC with the card and the instrument on its cable, as the program puts them together,
// on the virtual clock. The driver's and the PC's state start from power-on and go back to it.
class Bench {
public:
    enum class Cable { instrument, nothing };
    enum class Card { present, absent };

    explicit Bench(const std::string& instrument_dir, Card card = Card::present,
                   Cable cable = Cable::instrument)
    {
        mcc_close_nr();
        pc::reset();
        pc::use_virtual_clock();
        synth = std::make_unique<instrument::VirtualInstrument>(instrument_dir);
        tap = std::make_unique<Tap>(*synth);
        if (card == Card::absent)
            return;
        mpu = std::make_unique<card::Mpu401>();
        mpu->connect(cable == Cable::instrument ? tap.get() : nullptr);
        pc::attach(mpu.get());
    }
    ~Bench()
    {
        // The track commands leave the driver open, as the program closes it only at its end.
        if (mcc_is_open())
            mcc_close();
        mcc_close_nr();
        if (mpu)
            pc::detach(mpu.get());
        pc::reset();
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    std::unique_ptr<instrument::VirtualInstrument> synth;
    std::unique_ptr<Tap> tap;
    std::unique_ptr<card::Mpu401> mpu;
};

// The channel messages off the cable, each with the time its last byte passed.
using Message = kelvo_test::ChannelMessage;
using kelvo_test::channel_messages;

// Index of the first `byte` in `stream` at or after `from`; stream.size() when none.
inline size_t find_byte(const std::vector<TimedByte>& stream, uint8_t byte, size_t from = 0)
{
    for (size_t i = from; i < stream.size(); ++i)
        if (stream[i].byte == byte)
            return i;
    return stream.size();
}

}  // namespace kelvo_integration
