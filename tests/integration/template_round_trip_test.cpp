// Every shipped template through the real parts end to end: the dump request asked of the user
// and composed, the patch fetched through the card from the built-in instrument and unpacked,
// a number and the name changed, the patch sent back and kept by the instrument after its own
// checksum check (a patch with a wrong one is refused), and fetched again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "midi/midi.h"
#include "midi/sysex.h"
#include "patch/dump_request.h"
#include "patch/patch.h"
#include "platform/pc.h"
#include "template/template.h"
#include "tests/integration/rig.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

using kelvo_integration::Bench;
using kelvo_integration::TemplateDir;

struct Case {
    const char* file;
    std::vector<std::string> answers;  // one for each prompt of the dump request
    std::vector<std::string> other;    // answers that name another patch
    int number_field;                  // a number field of the patch with a range of its own
    int name_field;                    // 0: the patch has no name
};

// The DX7's request names only the MIDI channel, which is also what tells its voices apart.
const Case cases[] = {
    {"EXAMPLE.TEM", {"3"}, {"4"}, 3, 1},
    {"DX7.TEM", {"1"}, {"2"}, 1, 7},
    {"K1.TEM", {"1", "0", "3"}, {"1", "1", "4"}, 2, 1},
    {"K4.TEM", {"1", "0", "3"}, {"1", "0", "4"}, 5, 1},
    {"K4F.TEM", {"1", "0", "3"}, {"1", "0", "4"}, 49, 1},
    // Unit 17 as shipped, tone memories 4 and 5; field 9 is the cutoff of the screen's partial.
    {"D110.TEM", {"17", "3"}, {"17", "4"}, 9, 1},
    {"D110P2.TEM", {"17", "3"}, {"17", "4"}, 9, 1},
    {"D110P3.TEM", {"18", "3"}, {"18", "4"}, 9, 1},
    {"D110P4.TEM", {"17", "63"}, {"17", "0"}, 9, 1},
    {"DX21.TEM", {"1"}, {"2"}, 1, 62},
    // A DW-8000 program has no name: its first oscillator's level is the number changed.
    {"DW8000.TEM", {"1"}, {"2"}, 3, 0},
    // The Matrix-1000 asks for a patch number; field 10 + n shows data byte n (19: DCO 1's
    // frequency, 45: LFO 1's speed, 87: tracking point 1).
    {"MATRIX.TEM", {"5"}, {"6"}, 19, 1},
    {"MATRIX2.TEM", {"66"}, {"67"}, 45, 1},
    {"MATRIX3.TEM", {"99"}, {"0"}, 87, 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

class TemplateRoundTrip : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        vSetBackend(&screen);
        vInit();
        vSetIdle(pc::idle);
        std::strcpy(t.template_file_name, GetParam().file);
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1);
        t.MIDI_interrupt_address = default_card_port;
    }
    void TearDown() override
    {
        if (t.template_loaded)
            kT_free_template(&t);
        vSetIdle(nullptr);
        vExit();
        vSetBackend(nullptr);
    }

    // The user answers each prompt of the dump request; the patch comes in.
    void receive(const std::vector<std::string>& answers)
    {
        for (const std::string& a : answers) {
            screen.push_text(a);
            screen.push_key(key::enter);
        }
        ASSERT_EQ(kE_prompt_dump_req(&t), 1);
        ASSERT_EQ(screen.pending(), 0u) << "the request asked fewer questions than expected";
        ASSERT_EQ(kM_receive_patch(&t), 1) << kM_last_failure();
        EXPECT_EQ(kM_last_failure(), kM_none);
    }

    bool has_checksum() const
    {
        for (int r = 1; r <= t.rcnt; ++r)
            if (std::strcmp(t.rsa[r].rt, "CS") == 0 || std::strcmp(t.rsa[r].rt, "CN") == 0)
                return true;
        return false;
    }
    // The image offset of a one-byte number field; -1 if the layout has none for it.
    int offset_of(int f) const
    {
        for (int r = 1; r <= t.rcnt; ++r)
            if ((std::strcmp(t.rsa[r].rt, "HX") == 0 || std::strcmp(t.rsa[r].rt, "NR") == 0) &&
                t.rsa[r].rl == 1 && t.rsa[r].rd1 == f)
                return t.rsa[r].ro;
        return -1;
    }
    std::vector<uint8_t> image() const { return {t.patch_ptr, t.patch_ptr + t.patch_lng}; }
    screen_field_struct& field(int f) { return t.fsa[f]; }
    bool named() const { return GetParam().name_field > 0; }
    std::string name() const
    {
        if (!named())
            return {};
        const screen_field_struct& f = t.fsa[GetParam().name_field];
        return std::string(f.falp, strnlen(f.falp, static_cast<size_t>(f.fl)));
    }

    TemplateDir dir;
    Bench bench{dir.path()};
    ui::HeadlessBackend screen;
    template_struct t{};
};

TEST_P(TemplateRoundTrip, ReceiveEditTransmitReceive)
{
    const Case& c = GetParam();
    instrument::VirtualInstrument& synth = *bench.synth;
    ASSERT_NE(synth.find(c.file), nullptr) << "the instrument refused the template";
    ASSERT_GE(c.number_field, 1);
    ASSERT_LE(c.number_field, t.fcnt);
    ASSERT_LE(c.name_field, t.fcnt);
    ASSERT_EQ(field(c.number_field).ft, 'D');
    if (named()) {
        ASSERT_EQ(field(c.name_field).ft, 'A');
    }

    receive(c.answers);
    EXPECT_EQ(synth.requests_answered(), 1);
    EXPECT_EQ(synth.messages_ignored(), 0);
    EXPECT_EQ(t.patch_lng, t.patch_capacity);
    const std::vector<uint8_t> first = image();
    // What came off the cable is the image, and the fields hold all of it: packed again they
    // give the same bytes, checksums included.
    std::vector<uint8_t> wire;
    for (const auto& tb : bench.tap->sent)
        wire.push_back(tb.byte);
    EXPECT_EQ(wire, first);
    kP_copy_screen_to_patch(&t);
    EXPECT_EQ(image(), first);
    const std::string first_name = name();
    if (named()) {
        EXPECT_NE(first_name.find_first_not_of(' '), std::string::npos) << "a blank name";
    }

    // A value half the range away, and a name of the field's width.
    screen_field_struct& number = field(c.number_field);
    const int span = number.fmx - number.fmn + 1;
    ASSERT_GT(span, 1);
    const int16_t old_value = number.fnum;
    const int16_t new_value =
        static_cast<int16_t>(number.fmn + (old_value - number.fmn + span / 2) % span);
    ASSERT_NE(new_value, old_value);
    number.fnum = new_value;
    std::string new_name;
    if (named()) {
        new_name = std::string("ROUND TRIP").substr(0, static_cast<size_t>(field(c.name_field).fl));
        std::snprintf(field(c.name_field).falp, value_size, "%s", new_name.c_str());
    }

    ASSERT_EQ(kM_transmit_patch(&t), 1);
    pc::advance(500'000);  // the whole patch on the wire and taken in
    EXPECT_EQ(synth.patches_kept(), 1);
    EXPECT_EQ(synth.bad_checksums(), 0);
    EXPECT_EQ(synth.messages_ignored(), 0);
    const std::vector<uint8_t> edited = image();
    EXPECT_NE(edited, first);
    const std::vector<uint8_t>& heard = synth.received();
    ASSERT_GE(heard.size(), edited.size());
    EXPECT_EQ(std::vector<uint8_t>(heard.end() - static_cast<long>(edited.size()), heard.end()),
              edited);

    // The instrument checks what it is sent: the same patch with one byte changed behind the
    // checksum's back is refused, and the edit stays what it holds.
    const int bad_expected = has_checksum() ? 1 : 0;
    if (has_checksum()) {
        const int offset = offset_of(c.number_field);
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, static_cast<int>(edited.size()));
        std::vector<uint8_t> corrupt = edited;
        corrupt[static_cast<size_t>(offset)] ^= 0x01;
        ASSERT_EQ(send_sysex(default_card_port, corrupt.data(),
                             static_cast<int16_t>(corrupt.size())),
                  1);
        pc::advance(500'000);
        EXPECT_EQ(synth.bad_checksums(), 1);
        EXPECT_EQ(synth.patches_kept(), 1);
    }

    // Wipe what the editor holds, so that only the instrument can give the edit back.
    number.fnum = old_value;
    if (named())
        std::snprintf(field(c.name_field).falp, value_size, "%s", first_name.c_str());
    std::fill(t.patch_ptr, t.patch_ptr + t.patch_capacity, uint8_t{0});
    receive(c.answers);
    EXPECT_EQ(synth.requests_answered(), 2);
    EXPECT_EQ(field(c.number_field).fnum, new_value);
    EXPECT_EQ(name(), new_name);
    EXPECT_EQ(image(), edited);

    receive(c.other);
    EXPECT_EQ(synth.requests_answered(), 3);
    EXPECT_NE(image(), edited);
    EXPECT_NE(image(), first);
    if (named()) {
        EXPECT_NE(name(), new_name);
        EXPECT_NE(name(), first_name);
    }
    EXPECT_EQ(synth.bad_checksums(), bad_expected);
}

INSTANTIATE_TEST_SUITE_P(ShippedTemplates, TemplateRoundTrip, testing::ValuesIn(cases), case_name);

}  // namespace
