// The four-operator Yamaha voice and the DW-8000 program templates against real dumps, field by
// field. Each table says, for every field as the screen labels it, where the instrument keeps the
// parameter in its dump, how the panel's value differs from the stored byte, and what the panel
// shows for the real dump: written by hand from the instruments' published parameter lists,
// not from the templates. A field is found by its label (under its group's heading where a
// label is used twice) and its place among the fields to the right of the label, as a user
// finds it.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "template/template.h"
#include "tests/patch/kit_session.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using kelvo_test::file_bytes;

struct Panel {
    const char* group;  // the heading above the label where the label is not unique
    const char* label;
    int nth;            // 0 for the first field right of the label, 1 for the next, ...
    int offset;         // of the parameter in the dump
    int bias;           // stored byte = panel value + bias
    int shown;          // what the panel shows for the real dump
    const char* name;   // the value's name on the panel, or the text of a text field
};

// One row of the DX21's operator grid: OP1 to OP4 from left to right. The dump holds 13 bytes
// an operator from offset 6, OP4 first and OP1 last.
void operator_row(std::vector<Panel>& out, const char* label, int k, std::vector<int> shown,
                  int bias = 0, const char* name = nullptr)
{
    for (int op = 1; op <= 4; ++op)
        out.push_back({nullptr, label, op - 1, 6 + 13 * (4 - op) + k, bias,
                       shown[static_cast<size_t>(op - 1)], name});
}

// TX81Z "FilterBass": the 93 VCED bytes, parameter p at offset 6 + p.
std::vector<Panel> dx21_filterbass()
{
    std::vector<Panel> p;
    operator_row(p, "Attack rate", 0, {31, 31, 31, 31});
    operator_row(p, "Decay 1 rate", 1, {31, 31, 31, 31});
    operator_row(p, "Decay 2 rate", 2, {5, 0, 0, 12});
    operator_row(p, "Release rate", 3, {9, 9, 9, 9});
    operator_row(p, "Decay 1 level", 4, {15, 15, 15, 15});
    operator_row(p, "Level scaling", 5, {0, 0, 0, 0});
    operator_row(p, "Rate scaling", 6, {0, 0, 0, 0});
    operator_row(p, "EG bias sens.", 7, {0, 0, 0, 0});
    operator_row(p, "AM enable", 8, {0, 0, 0, 0}, 0, "Off");
    operator_row(p, "Velocity sens.", 9, {0, 0, 0, 0});
    operator_row(p, "Output level", 10, {99, 75, 65, 82});
    operator_row(p, "Frequency", 11, {4, 4, 4, 4});
    operator_row(p, "Detune", 12, {0, 0, 0, 0}, 3);  // stored 0-6, 3 the centre
    const Panel common[] = {
        {nullptr, "Algorithm", 0, 6 + 52, -1, 1, nullptr},
        {nullptr, "Feedback", 0, 6 + 53, 0, 6, nullptr},
        {nullptr, "LFO speed", 0, 6 + 54, 0, 99, nullptr},
        {nullptr, "LFO delay", 0, 6 + 55, 0, 0, nullptr},
        {nullptr, "Pitch mod depth", 0, 6 + 56, 0, 35, nullptr},
        {nullptr, "Amp mod depth", 0, 6 + 57, 0, 0, nullptr},
        {nullptr, "LFO sync", 0, 6 + 58, 0, 0, "Off"},
        {nullptr, "LFO wave", 0, 6 + 59, 0, 3, "Sample and hold"},
        {nullptr, "Pitch mod sens.", 0, 6 + 60, 0, 5, nullptr},
        {nullptr, "Amp mod sens.", 0, 6 + 61, 0, 0, nullptr},
        // Stored 12: an octave below the centre 24, so middle C plays C2.
        {nullptr, "Transpose", 0, 6 + 62, 24, -12, "C2"},
        {nullptr, "Play mode", 0, 6 + 63, 0, 0, "Poly"},
        {nullptr, "Pitch bend range", 0, 6 + 64, 0, 4, nullptr},
        {nullptr, "Portamento mode", 0, 6 + 65, 0, 0, "Full time"},
        {nullptr, "Portamento time", 0, 6 + 66, 0, 0, nullptr},
        {nullptr, "Foot volume", 0, 6 + 67, 0, 40, nullptr},
        {nullptr, "Foot sustain", 0, 6 + 68, 0, 1, "On"},
        {nullptr, "Foot portamento", 0, 6 + 69, 0, 0, "Off"},
        {nullptr, "Chorus", 0, 6 + 70, 0, 0, "Off"},
        {nullptr, "Wheel pitch mod", 0, 6 + 71, 0, 0, nullptr},
        {nullptr, "Wheel amp mod", 0, 6 + 72, 0, 0, nullptr},
        {nullptr, "Breath pitch mod", 0, 6 + 73, 0, 0, nullptr},
        {nullptr, "Breath amp mod", 0, 6 + 74, 0, 0, nullptr},
        {nullptr, "Breath pitch bias", 0, 6 + 75, 50, 0, nullptr},  // stored 50, the centre
        {nullptr, "Breath EG bias", 0, 6 + 76, 0, 0, nullptr},
        {nullptr, "Voice name", 0, 6 + 77, 0, 0, "FilterBass"},
        // The TX81Z has no pitch EG and sends its fixed values.
        {nullptr, "Pitch EG rate", 0, 6 + 87, 0, 99, nullptr},
        {nullptr, "Pitch EG rate", 1, 6 + 88, 0, 99, nullptr},
        {nullptr, "Pitch EG rate", 2, 6 + 89, 0, 99, nullptr},
        {nullptr, "Pitch EG level", 0, 6 + 90, 0, 50, nullptr},
        {nullptr, "Pitch EG level", 1, 6 + 91, 0, 50, nullptr},
        {nullptr, "Pitch EG level", 2, 6 + 92, 0, 50, nullptr},
        // The dump's channel byte is 0n, the channel less one.
        {nullptr, "MIDI channel", 0, 2, -1, 1, nullptr},
    };
    p.insert(p.end(), std::begin(common), std::end(common));
    return p;
}

// DW-8000 program 00 of the collection: the 51 parameters, parameter p at offset 5 + p.
std::vector<Panel> dw8000_program_00()
{
    return {
        {"Oscillator 1", "Octave", 0, 5 + 0, 0, 1, "8'"},
        {"Oscillator 1", "Waveform", 0, 5 + 1, -1, 1, nullptr},  // stored 0-15, shown 1-16
        {"Oscillator 1", "Level", 0, 5 + 2, 0, 31, nullptr},
        {"Auto bend", "Select", 0, 5 + 3, 0, 1, "OSC 1"},
        {"Auto bend", "Mode", 0, 5 + 4, 0, 0, "Up"},
        {"Auto bend", "Time", 0, 5 + 5, 0, 6, nullptr},
        {"Auto bend", "Intensity", 0, 5 + 6, 0, 1, nullptr},
        {"Oscillator 2", "Octave", 0, 5 + 7, 0, 1, "8'"},
        {"Oscillator 2", "Waveform", 0, 5 + 8, -1, 1, nullptr},
        {"Oscillator 2", "Level", 0, 5 + 9, 0, 31, nullptr},
        {"Oscillator 2", "Interval", 0, 5 + 10, 0, 0, "1"},
        {"Oscillator 2", "Detune", 0, 5 + 11, 0, 4, nullptr},
        {nullptr, "Noise level", 0, 5 + 12, 0, 0, nullptr},
        {nullptr, "Assign mode", 0, 5 + 13, 0, 0, "Poly 1"},
        {nullptr, "Parameter no.", 0, 5 + 14, 0, 58, nullptr},
        {nullptr, "Cutoff", 0, 5 + 15, 0, 48, nullptr},
        {nullptr, "Resonance", 0, 5 + 16, 0, 0, nullptr},
        {nullptr, "Keyboard track", 0, 5 + 17, 0, 1, "1/4"},
        {nullptr, "EG polarity", 0, 5 + 18, 0, 0, "Positive"},
        {nullptr, "EG intensity", 0, 5 + 19, 0, 3, nullptr},
        // The envelopes side by side: the filter's first, the amplifier's second.
        {nullptr, "Attack", 0, 5 + 20, 0, 0, nullptr},
        {nullptr, "Decay", 0, 5 + 21, 0, 12, nullptr},
        {nullptr, "Break point", 0, 5 + 22, 0, 0, nullptr},
        {nullptr, "Slope", 0, 5 + 23, 0, 31, nullptr},
        {nullptr, "Sustain", 0, 5 + 24, 0, 0, nullptr},
        {nullptr, "Release", 0, 5 + 25, 0, 11, nullptr},
        {nullptr, "Velocity sens.", 0, 5 + 26, 0, 7, nullptr},
        {nullptr, "Attack", 1, 5 + 27, 0, 6, nullptr},
        {nullptr, "Decay", 1, 5 + 28, 0, 9, nullptr},
        {nullptr, "Break point", 1, 5 + 29, 0, 28, nullptr},
        {nullptr, "Slope", 1, 5 + 30, 0, 31, nullptr},
        {nullptr, "Sustain", 1, 5 + 31, 0, 17, nullptr},
        {nullptr, "Release", 1, 5 + 32, 0, 14, nullptr},
        {nullptr, "Velocity sens.", 1, 5 + 33, 0, 5, nullptr},
        {"Modulation (MG)", "Waveform", 0, 5 + 34, 0, 0, "Triangle"},
        {"Modulation (MG)", "Frequency", 0, 5 + 35, 0, 19, nullptr},
        {"Modulation (MG)", "Delay", 0, 5 + 36, 0, 0, nullptr},
        {"Modulation (MG)", "To oscillators", 0, 5 + 37, 0, 0, nullptr},
        {"Modulation (MG)", "To VCF", 0, 5 + 38, 0, 0, nullptr},
        {"Pitch bend", "Oscillators", 0, 5 + 39, 0, 2, nullptr},
        {"Pitch bend", "Filter", 0, 5 + 40, 0, 0, "Off"},
        {"Delay", "Time", 0, 5 + 41, 0, 2, nullptr},
        {"Delay", "Factor", 0, 5 + 42, 0, 15, nullptr},
        {"Delay", "Feedback", 0, 5 + 43, 0, 3, nullptr},
        {"Delay", "Mod frequency", 0, 5 + 44, 0, 10, nullptr},
        {"Delay", "Mod intensity", 0, 5 + 45, 0, 16, nullptr},
        {"Delay", "Effect level", 0, 5 + 46, 0, 15, nullptr},
        {nullptr, "Portamento", 0, 5 + 47, 0, 0, nullptr},
        {"Aftertouch", "To MG", 0, 5 + 48, 0, 0, nullptr},
        {"Aftertouch", "To VCF", 0, 5 + 49, 0, 0, nullptr},
        {"Aftertouch", "To VCA", 0, 5 + 50, 0, 0, nullptr},
        // The dump's channel byte is 3n, 0x30 plus the channel less one.
        {nullptr, "MIDI channel", 0, 2, 47, 1, nullptr},
    };
}

// The instrument's checksum of its dump; none for the DW-8000.
struct Checksum {
    int at, first, last;  // at < 0: none
};

struct Instrument {
    const char* name;
    const char* fixture;
    std::vector<Panel> (*table)();
    Checksum sum;
    const char* others[2];  // other real dumps of the instrument
};

const Instrument instruments[] = {
    {"DX21.TEM", "yamaha_tx81z_filterbass_vced.syx", dx21_filterbass, {99, 6, 98}, {}},
    {"DW8000.TEM", "korg_dw8000_program_00.syx", dw8000_program_00, {-1, 0, 0},
     {"korg_dw8000_program_05.syx"}},
};

void PrintTo(const Instrument& i, std::ostream* os) { *os << i.name; }

// The Yamaha rule: the low 7 bits of minus the sum of the data bytes.
void put_checksum(std::vector<uint8_t>& m, const Checksum& s)
{
    if (s.at < 0)
        return;
    int sum = 0;
    for (int off = s.first; off <= s.last; ++off)
        sum += m[static_cast<size_t>(off)];
    m[static_cast<size_t>(s.at)] = static_cast<uint8_t>(-sum & 0x7F);
}

class PanelValues : public KitSession, public ::testing::WithParamInterface<Instrument> {
protected:
    void SetUp() override
    {
        KitSession::SetUp();
        const char* name = GetParam().name;
        std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
        std::strcpy(t.template_file_name, name);
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1) << name;
    }
    void TearDown() override
    {
        if (t.template_loaded)
            kT_free_template(&t);
        KitSession::TearDown();
    }

    std::vector<uint8_t> open(const char* fixture)
    {
        std::vector<uint8_t> bytes =
            file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / fixture);
        dir.write("DUMP.SYX", bytes);
        std::strcpy(t.patch_file_name, "dump");
        EXPECT_EQ(kP_open_patch(&t), 1);
        return bytes;
    }
    std::vector<uint8_t> save()
    {
        std::strcpy(t.patch_file_name, "again");
        kP_save_patch(&t);
        return dir.read("AGAIN.SYX");
    }

    // The label's literal: when a group is given, the first of its text below the group's
    // heading, in the heading's column or the next; else the only one of its text.
    const literal_struct* label_of(const Panel& p) const
    {
        const literal_struct* heading = nullptr;
        if (p.group != nullptr) {
            for (int l = 1; l <= t.lcnt; ++l)
                if (std::strcmp(t.lsa[l].lt, p.group) == 0)
                    heading = &t.lsa[l];
            if (heading == nullptr)
                return nullptr;
        }
        const literal_struct* found = nullptr;
        int count = 0;
        for (int l = 1; l <= t.lcnt; ++l) {
            const literal_struct& lit = t.lsa[l];
            if (std::strcmp(lit.lt, p.label) != 0)
                continue;
            if (heading != nullptr) {
                bool under = lit.lr > heading->lr && lit.lc >= heading->lc &&
                             lit.lc <= heading->lc + 1;
                if (under && (found == nullptr || lit.lr < found->lr))
                    found = &lit;
                continue;
            }
            found = &lit;
            ++count;
        }
        return heading == nullptr && count != 1 ? nullptr : found;
    }
    // The field of the table's row, or null.
    screen_field_struct* field_of(const Panel& p)
    {
        const literal_struct* lit = label_of(p);
        if (lit == nullptr)
            return nullptr;
        std::vector<screen_field_struct*> right;
        for (int f = 1; f <= t.fcnt; ++f)
            if (t.fsa[f].fr == lit->lr && t.fsa[f].fc > lit->lc)
                right.push_back(&t.fsa[f]);
        std::sort(right.begin(), right.end(),
                  [](auto* a, auto* b) { return a->fc < b->fc; });
        return p.nth < static_cast<int>(right.size()) ? right[static_cast<size_t>(p.nth)]
                                                      : nullptr;
    }
    static std::string value_name(const screen_field_struct& f)
    {
        for (int i = 0; f.fv != nullptr && i < f.fv->vn; ++i)
            if (f.fv->vv[i] == f.fnum)
                return f.fv->vt[i];
        return "(none)";
    }
    static std::string text_of(const screen_field_struct& f)
    {
        return std::string(f.falp, strnlen(f.falp, static_cast<size_t>(f.fl)));
    }
    std::string where(const Panel& p) const
    {
        return std::string(p.group != nullptr ? p.group : "") + " " + p.label + " #" +
               std::to_string(p.nth);
    }

    kelvo_test::TempDir dir{"kelvo-panel"};
    kelvo_test::WorkIn in_dir{dir.path()};
    template_struct t{};
};

// Every field shows what the panel shows for the real dump, and the table names every field
// of the template exactly once.
TEST_P(PanelValues, EveryFieldShowsThePanelValue)
{
    open(GetParam().fixture);
    std::set<const screen_field_struct*> seen;
    for (const Panel& p : GetParam().table()) {
        SCOPED_TRACE(where(p));
        screen_field_struct* f = field_of(p);
        ASSERT_NE(f, nullptr) << "no such field on the screen";
        EXPECT_TRUE(seen.insert(f).second) << "the field is in the table twice";
        if (f->ft == 'A') {
            EXPECT_EQ(text_of(*f), p.name);
            continue;
        }
        EXPECT_EQ(f->fnum, p.shown);
        if (p.name != nullptr) {
            EXPECT_EQ(value_name(*f), p.name);
        } else {
            EXPECT_EQ(f->fv, nullptr) << "a list the table does not name";
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), t.fcnt);
}

// In every real dump of the instrument, each field holds the byte where the instrument keeps
// its parameter, turned into the panel's value.
TEST_P(PanelValues, EveryRealDumpDecodesAsTheInstrumentKeepsIt)
{
    std::vector<const char*> dumps = {GetParam().fixture};
    for (const char* other : GetParam().others)
        if (other != nullptr)
            dumps.push_back(other);
    for (const char* dump : dumps) {
        SCOPED_TRACE(dump);
        std::vector<uint8_t> bytes = open(dump);
        for (const Panel& p : GetParam().table()) {
            SCOPED_TRACE(where(p));
            screen_field_struct* f = field_of(p);
            ASSERT_NE(f, nullptr);
            if (f->ft == 'A') {
                EXPECT_EQ(text_of(*f), std::string(bytes.begin() + p.offset,
                                                   bytes.begin() + p.offset + f->fl));
                continue;
            }
            EXPECT_EQ(f->fnum, bytes[static_cast<size_t>(p.offset)] - p.bias);
            EXPECT_GE(f->fnum, f->fmn);
            EXPECT_LE(f->fnum, f->fmx);
        }
    }
}

// Every field changed at once is saved into the parameter's own byte and nowhere else, with
// the instrument's checksum.
TEST_P(PanelValues, EveryEditLandsOnItsParameter)
{
    std::vector<uint8_t> expected = open(GetParam().fixture);
    for (const Panel& p : GetParam().table()) {
        SCOPED_TRACE(where(p));
        screen_field_struct* f = field_of(p);
        ASSERT_NE(f, nullptr);
        if (f->ft == 'A') {
            const std::string name =
                std::string("NEW NAME Z").substr(0, static_cast<size_t>(f->fl));
            std::snprintf(f->falp, sizeof f->falp, "%s", name.c_str());
            std::copy(name.begin(), name.end(), expected.begin() + p.offset);
            continue;
        }
        const int span = f->fmx - f->fmn + 1;
        ASSERT_GT(span, 1);
        f->fnum = static_cast<int16_t>(f->fmn + (f->fnum - f->fmn + 1) % span);
        expected[static_cast<size_t>(p.offset)] = static_cast<uint8_t>(f->fnum + p.bias);
    }
    put_checksum(expected, GetParam().sum);
    EXPECT_EQ(save(), expected);
}

INSTANTIATE_TEST_SUITE_P(Instruments, PanelValues, ::testing::ValuesIn(instruments),
                         [](const ::testing::TestParamInfo<Instrument>& param_info) {
                             std::string name = param_info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
