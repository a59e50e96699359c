// The four-operator Yamaha voice, the DW-8000 program and the D-110 tone templates against real
// dumps, field by field. Each table says, for every field as the screen labels it, where the
// instrument keeps the parameter in its dump, how the panel's value differs from the stored byte,
// and what the panel shows for the real dump: written by hand from the instruments' published
// parameter lists, not from the templates. A field is found by its label (under its group's heading
// where a label is used twice) and its place among the fields to the right of the label, as a user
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
#include "tests/patch/shipped_template_session.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using kelvo_test::file_bytes;

// Loads each template with real dumps, compares the screen's fields with tables of expected
// values, and compares a saved dump with the bytes those tables predict. A table function builds
// the rows, field_of turns a row into a live field of the template state t by way of label_of, and
// the tests read or change that field in place. The template has to be loaded before a dump is
// opened, and the dump opened before fields are read or saved, because these steps share t and the
// working folder dir. put_checksum completes the expected bytes after edits.
struct Panel {
    // Null makes label_of demand that the label's text occurs exactly once on the whole screen.
    const char* group;  // the heading above the label where the label is not unique
    const char* label;
    int nth;           // 0 for the first field right of the label, 1 for the next, ...
    int offset;        // of the parameter in the dump
    // Subtracted when a byte is decoded and added when a value is saved. A value shown one higher
    // than it is stored has bias -1 (stored 0, shown 1), and a signed value has a positive one
    // (stored 47 with bias 50 shows -3).
    int bias;          // stored byte = panel value + bias
    // Compared for numeric fields alone; the rows of text fields hold 0 here and keep their text
    // in name.
    int shown;         // what the panel shows for the real dump
    // For a numeric field, null also states that the field has no list of value names, and the
    // test fails if it has one. A text field needs a non-null name, written with its trailing
    // spaces, because the comparison covers the padding as well.
    const char* name;  // the value's name on the panel, or the text of a text field
};

// The block of the dump that holds each operator, OP1 to OP4: the dump holds 13 bytes an
// operator from offset 6 in the order OP4, OP2, OP3, OP1.
constexpr int dx21_block[] = {3, 1, 2, 0};

// One row of the DX21's operator grid: OP1 to OP4 from left to right.
void operator_row(std::vector<Panel>& out, const char* label, int k, std::vector<int> shown,
                  int bias = 0, const char* name = nullptr)
{
    // The operator number serves twice: op - 1 is the field's place to the right of the label, and
    // it picks the operator's block in the dump. For the attack rate (k = 0), OP1 lands on 6 + 13
    // * 3 = 45, OP2 on 19, OP3 on 32 and OP4 on 6. The one bias and the one value name go to all
    // four rows, so a parameter whose operators show different names can't be written with this
    // helper.
    for (int op = 1; op <= 4; ++op)
        out.push_back({nullptr, label, op - 1, 6 + 13 * dx21_block[op - 1] + k, bias,
                       shown[static_cast<size_t>(op - 1)], name});
}

// TX81Z "FilterBass": the 93 VCED bytes, parameter p at offset 6 + p.
std::vector<Panel> dx21_filterbass()
{
    // The thirteen operator rows fill parameters 0 to 51, with k as the parameter's place within a
    // block, so the common parameters start at 6 + 52. The values are listed in screen order, OP1
    // first, not in the order of the dump.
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
    operator_row(p, "Output level", 10, {99, 65, 75, 82});
    operator_row(p, "Frequency", 11, {4, 4, 4, 4});
    operator_row(p, "Detune", 12, {0, 0, 0, 0}, 3);  // stored 0-6, 3 the centre
    // The bias column carries the shifts: the algorithm is stored as 0 and shown as 1, and the
    // transpose is stored as 12 and shown as 12 - 24 = -12. The voice name takes ten bytes from 6
    // + 77, which is why the next row starts at 6 + 87. The channel at offset 2 lies outside the
    // summed bytes 6 to 98, so changing it leaves the checksum alone.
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
    // Rows with a heading are looked up below that heading, which separates the three "Waveform"
    // labels and the two "Level" labels. The envelope rows need no heading because each label
    // stands once with two fields beside it: nth 0 is the filter's and nth 1 the amplifier's,
    // seven parameters further on, so "Attack" is read from 5 + 20 and from 5 + 27. For the
    // channel, bias 47 turns the stored 0x30 (48) into 1.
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
        {"Oscillator 2", "Interval", 0, 5 + 10, 0, 0, "1st"},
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

// The D-110 tone templates show the common part and one partial each. Offsets count from the
// data set's F0: the common part from 8, partial p (1-4) 58 bytes a partial from 22. From the
// D-10's parameter tables: pitch fine, the pitch envelope's levels and the TVA's velocity are
// stored 0-100 for -50..+50; the pulse width velocity and the TVF bias level 0-14 for -7..+7;
// the TVA bias levels 0-12 for -12..0; structures and PCM waves one less than shown, as the
// device ID is the unit number less one. Coarse pitch 0 is C1; keyfollows run -1, -1/2, -1/4,
// 0, 1/8 ... 7/8, 1, 5/4, 3/2, 2, s1, s2; a bias point is < for 0-63 and > for 64-127, with
// the 64 keys from A1 to C7.
int tone_byte(int partial, int k) { return 22 + 58 * (partial - 1) + k; }

// These texts have to equal the template's headings character for character, as label_of compares
// them with strcmp. The heading is what tells repeated labels apart: "Time 1" stands under the
// pitch envelope, the filter and the amplifier, and "Keyfollow" under the wave generator and the
// filter.
const char* const wg = "Wave generator (WG)";
const char* const lfo = "Pitch LFO";
const char* const penv = "Pitch envelope";
const char* const tvf = "Filter (TVF)";
const char* const tva = "Amplifier (TVA)";

// D-10 tone memory 1 "2 BIG Synt", partial 1.
std::vector<Panel> d110_big_synt()
{
    // Partial 1 starts at offset 22, so its end level (0x13) is byte 41, stored as 47 and shown as
    // 47 - 50 = -3. Offsets 0x12, 0x23, 0x27, 0x34 and 0x38 have no row, so the edit test expects
    // those bytes to come back unchanged. A bias point counts keys from A1: 62 is "<B6", and 91 is
    // 64 + 27, the key C4 with the other sign.
    return {
        {nullptr, "Tone name", 0, 8, 0, 0, "2 BIG Synt"},
        {nullptr, "Unit number", 0, 2, -1, 17, nullptr},
        {nullptr, "Struct 1 & 2", 0, 18, -1, 8, nullptr},
        {nullptr, "Struct 3 & 4", 0, 19, -1, 8, nullptr},
        {nullptr, "Partial mute", 0, 20, 0, 15, "1 2 3 4"},
        {nullptr, "Env mode", 0, 21, 0, 0, "Normal"},
        {wg, "Pitch coarse", 0, tone_byte(1, 0x00), 0, 24, "C3"},
        {wg, "Pitch fine", 0, tone_byte(1, 0x01), 50, 0, nullptr},
        {wg, "Keyfollow", 0, tone_byte(1, 0x02), 0, 15, "s1"},
        {wg, "Bender", 0, tone_byte(1, 0x03), 0, 1, "ON"},
        {wg, "Waveform", 0, tone_byte(1, 0x04), 0, 1, "SAW/1"},
        {wg, "PCM wave", 0, tone_byte(1, 0x05), -1, 1, nullptr},
        {wg, "Pulse width", 0, tone_byte(1, 0x06), 0, 0, nullptr},
        {wg, "PW velocity", 0, tone_byte(1, 0x07), 7, 0, nullptr},
        {penv, "Depth", 0, tone_byte(1, 0x08), 0, 3, nullptr},
        {penv, "Velocity", 0, tone_byte(1, 0x09), 0, 3, nullptr},
        {penv, "Time keyf", 0, tone_byte(1, 0x0A), 0, 2, nullptr},
        {penv, "Time 1", 0, tone_byte(1, 0x0B), 0, 12, nullptr},
        {penv, "Time 2", 0, tone_byte(1, 0x0C), 0, 34, nullptr},
        {penv, "Time 3", 0, tone_byte(1, 0x0D), 0, 61, nullptr},
        {penv, "Time 4", 0, tone_byte(1, 0x0E), 0, 68, nullptr},
        {penv, "Level 0", 0, tone_byte(1, 0x0F), 50, 0, nullptr},
        {penv, "Level 1", 0, tone_byte(1, 0x10), 50, 4, nullptr},
        {penv, "Level 2", 0, tone_byte(1, 0x11), 50, 0, nullptr},
        {penv, "End level", 0, tone_byte(1, 0x13), 50, -3, nullptr},
        {lfo, "Rate", 0, tone_byte(1, 0x14), 0, 64, nullptr},
        {lfo, "Depth", 0, tone_byte(1, 0x15), 0, 6, nullptr},
        {lfo, "Mod sens", 0, tone_byte(1, 0x16), 0, 57, nullptr},
        {tvf, "Cutoff", 0, tone_byte(1, 0x17), 0, 87, nullptr},
        {tvf, "Resonance", 0, tone_byte(1, 0x18), 0, 0, nullptr},
        {tvf, "Keyfollow", 0, tone_byte(1, 0x19), 0, 10, "7/8"},
        {tvf, "Bias point", 0, tone_byte(1, 0x1A), 0, 62, "<B6"},
        {tvf, "Bias level", 0, tone_byte(1, 0x1B), 7, -1, nullptr},
        {tvf, "Env depth", 0, tone_byte(1, 0x1C), 0, 82, nullptr},
        {tvf, "Env velocity", 0, tone_byte(1, 0x1D), 0, 100, nullptr},
        {tvf, "Depth keyf", 0, tone_byte(1, 0x1E), 0, 0, nullptr},
        {tvf, "Time keyf", 0, tone_byte(1, 0x1F), 0, 2, nullptr},
        {tvf, "Time 1", 0, tone_byte(1, 0x20), 0, 0, nullptr},
        {tvf, "Time 2", 0, tone_byte(1, 0x21), 0, 44, nullptr},
        {tvf, "Time 3", 0, tone_byte(1, 0x22), 0, 49, nullptr},
        {tvf, "Release time", 0, tone_byte(1, 0x24), 0, 86, nullptr},
        {tvf, "Level 1", 0, tone_byte(1, 0x25), 0, 100, nullptr},
        {tvf, "Level 2", 0, tone_byte(1, 0x26), 0, 100, nullptr},
        {tvf, "Sustain", 0, tone_byte(1, 0x28), 0, 100, nullptr},
        {tva, "Level", 0, tone_byte(1, 0x29), 0, 72, nullptr},
        {tva, "Velocity", 0, tone_byte(1, 0x2A), 50, 23, nullptr},
        {tva, "Bias point 1", 0, tone_byte(1, 0x2B), 0, 91, ">C4"},
        {tva, "Bias level 1", 0, tone_byte(1, 0x2C), 12, 0, nullptr},
        {tva, "Bias point 2", 0, tone_byte(1, 0x2D), 0, 27, "<C4"},
        {tva, "Bias level 2", 0, tone_byte(1, 0x2E), 12, 0, nullptr},
        {tva, "Time keyf", 0, tone_byte(1, 0x2F), 0, 2, nullptr},
        {tva, "Time velo", 0, tone_byte(1, 0x30), 0, 4, nullptr},
        {tva, "Time 1", 0, tone_byte(1, 0x31), 0, 29, nullptr},
        {tva, "Time 2", 0, tone_byte(1, 0x32), 0, 64, nullptr},
        {tva, "Time 3", 0, tone_byte(1, 0x33), 0, 78, nullptr},
        {tva, "Release time", 0, tone_byte(1, 0x35), 0, 74, nullptr},
        {tva, "Level 1", 0, tone_byte(1, 0x36), 0, 100, nullptr},
        {tva, "Level 2", 0, tone_byte(1, 0x37), 0, 92, nullptr},
        {tva, "Sustain", 0, tone_byte(1, 0x39), 0, 100, nullptr},
    };
}

// tone memory 2 "Again", partial 2.
std::vector<Panel> d110p2_again()
{
    // Partial 2 starts at offset 80. Here the TVA's second bias level sits at the end of its
    // range: byte 80 + 0x2E = 126 holds 0 and shows 0 - 12 = -12. The partial mute is a bit mask
    // with partial 1 in the lowest bit, so 3 reads "1 2 - -". The tone name keeps its five
    // trailing spaces, since the field holds all ten characters.
    return {
        {nullptr, "Tone name", 0, 8, 0, 0, "Again     "},
        {nullptr, "Unit number", 0, 2, -1, 17, nullptr},
        {nullptr, "Struct 1 & 2", 0, 18, -1, 8, nullptr},
        {nullptr, "Struct 3 & 4", 0, 19, -1, 6, nullptr},
        {nullptr, "Partial mute", 0, 20, 0, 3, "1 2 - -"},
        {nullptr, "Env mode", 0, 21, 0, 0, "Normal"},
        {wg, "Pitch coarse", 0, tone_byte(2, 0x00), 0, 36, "C4"},
        {wg, "Pitch fine", 0, tone_byte(2, 0x01), 50, 0, nullptr},
        {wg, "Keyfollow", 0, tone_byte(2, 0x02), 0, 11, "1 (normal)"},
        {wg, "Bender", 0, tone_byte(2, 0x03), 0, 1, "ON"},
        {wg, "Waveform", 0, tone_byte(2, 0x04), 0, 0, "SQU/1"},
        {wg, "PCM wave", 0, tone_byte(2, 0x05), -1, 1, nullptr},
        {wg, "Pulse width", 0, tone_byte(2, 0x06), 0, 65, nullptr},
        {wg, "PW velocity", 0, tone_byte(2, 0x07), 7, 0, nullptr},
        {penv, "Depth", 0, tone_byte(2, 0x08), 0, 0, nullptr},
        {penv, "Velocity", 0, tone_byte(2, 0x09), 0, 0, nullptr},
        {penv, "Time keyf", 0, tone_byte(2, 0x0A), 0, 3, nullptr},
        {penv, "Time 1", 0, tone_byte(2, 0x0B), 0, 0, nullptr},
        {penv, "Time 2", 0, tone_byte(2, 0x0C), 0, 10, nullptr},
        {penv, "Time 3", 0, tone_byte(2, 0x0D), 0, 12, nullptr},
        {penv, "Time 4", 0, tone_byte(2, 0x0E), 0, 1, nullptr},
        {penv, "Level 0", 0, tone_byte(2, 0x0F), 50, 0, nullptr},
        {penv, "Level 1", 0, tone_byte(2, 0x10), 50, 0, nullptr},
        {penv, "Level 2", 0, tone_byte(2, 0x11), 50, 0, nullptr},
        {penv, "End level", 0, tone_byte(2, 0x13), 50, 0, nullptr},
        {lfo, "Rate", 0, tone_byte(2, 0x14), 0, 50, nullptr},
        {lfo, "Depth", 0, tone_byte(2, 0x15), 0, 10, nullptr},
        {lfo, "Mod sens", 0, tone_byte(2, 0x16), 0, 0, nullptr},
        {tvf, "Cutoff", 0, tone_byte(2, 0x17), 0, 86, nullptr},
        {tvf, "Resonance", 0, tone_byte(2, 0x18), 0, 0, nullptr},
        {tvf, "Keyfollow", 0, tone_byte(2, 0x19), 0, 6, "3/8"},
        {tvf, "Bias point", 0, tone_byte(2, 0x1A), 0, 0, "<A1"},
        {tvf, "Bias level", 0, tone_byte(2, 0x1B), 7, -3, nullptr},
        {tvf, "Env depth", 0, tone_byte(2, 0x1C), 0, 50, nullptr},
        {tvf, "Env velocity", 0, tone_byte(2, 0x1D), 0, 89, nullptr},
        {tvf, "Depth keyf", 0, tone_byte(2, 0x1E), 0, 0, nullptr},
        {tvf, "Time keyf", 0, tone_byte(2, 0x1F), 0, 0, nullptr},
        {tvf, "Time 1", 0, tone_byte(2, 0x20), 0, 10, nullptr},
        {tvf, "Time 2", 0, tone_byte(2, 0x21), 0, 11, nullptr},
        {tvf, "Time 3", 0, tone_byte(2, 0x22), 0, 0, nullptr},
        {tvf, "Release time", 0, tone_byte(2, 0x24), 0, 0, nullptr},
        {tvf, "Level 1", 0, tone_byte(2, 0x25), 0, 75, nullptr},
        {tvf, "Level 2", 0, tone_byte(2, 0x26), 0, 0, nullptr},
        {tvf, "Sustain", 0, tone_byte(2, 0x28), 0, 0, nullptr},
        {tva, "Level", 0, tone_byte(2, 0x29), 0, 70, nullptr},
        {tva, "Velocity", 0, tone_byte(2, 0x2A), 50, 20, nullptr},
        {tva, "Bias point 1", 0, tone_byte(2, 0x2B), 0, 91, ">C4"},
        {tva, "Bias level 1", 0, tone_byte(2, 0x2C), 12, 0, nullptr},
        {tva, "Bias point 2", 0, tone_byte(2, 0x2D), 0, 27, "<C4"},
        {tva, "Bias level 2", 0, tone_byte(2, 0x2E), 12, -12, nullptr},
        {tva, "Time keyf", 0, tone_byte(2, 0x2F), 0, 0, nullptr},
        {tva, "Time velo", 0, tone_byte(2, 0x30), 0, 0, nullptr},
        {tva, "Time 1", 0, tone_byte(2, 0x31), 0, 19, nullptr},
        {tva, "Time 2", 0, tone_byte(2, 0x32), 0, 40, nullptr},
        {tva, "Time 3", 0, tone_byte(2, 0x33), 0, 11, nullptr},
        {tva, "Release time", 0, tone_byte(2, 0x35), 0, 73, nullptr},
        {tva, "Level 1", 0, tone_byte(2, 0x36), 0, 53, nullptr},
        {tva, "Level 2", 0, tone_byte(2, 0x37), 0, 39, nullptr},
        {tva, "Sustain", 0, tone_byte(2, 0x39), 0, 100, nullptr},
    };
}

// tone memory 11 "BugiWash", partial 3.
std::vector<Panel> d110p3_bugiwash()
{
    // Partial 3 starts at offset 138. Its fine pitch is stored as 55 and shown as 5, and its PCM
    // wave is stored as 78 and shown as 79. Many of the filter's values are 0 in this dump, so a
    // filter field that read a wrong byte could still pass here; the other dumps listed for this
    // template add values that differ.
    return {
        {nullptr, "Tone name", 0, 8, 0, 0, "BugiWash  "},
        {nullptr, "Unit number", 0, 2, -1, 17, nullptr},
        {nullptr, "Struct 1 & 2", 0, 18, -1, 4, nullptr},
        {nullptr, "Struct 3 & 4", 0, 19, -1, 4, nullptr},
        {nullptr, "Partial mute", 0, 20, 0, 15, "1 2 3 4"},
        {nullptr, "Env mode", 0, 21, 0, 0, "Normal"},
        {wg, "Pitch coarse", 0, tone_byte(3, 0x00), 0, 36, "C4"},
        {wg, "Pitch fine", 0, tone_byte(3, 0x01), 50, 5, nullptr},
        {wg, "Keyfollow", 0, tone_byte(3, 0x02), 0, 15, "s1"},
        {wg, "Bender", 0, tone_byte(3, 0x03), 0, 1, "ON"},
        {wg, "Waveform", 0, tone_byte(3, 0x04), 0, 0, "SQU/1"},
        {wg, "PCM wave", 0, tone_byte(3, 0x05), -1, 79, nullptr},
        {wg, "Pulse width", 0, tone_byte(3, 0x06), 0, 0, nullptr},
        {wg, "PW velocity", 0, tone_byte(3, 0x07), 7, 0, nullptr},
        {penv, "Depth", 0, tone_byte(3, 0x08), 0, 0, nullptr},
        {penv, "Velocity", 0, tone_byte(3, 0x09), 0, 0, nullptr},
        {penv, "Time keyf", 0, tone_byte(3, 0x0A), 0, 0, nullptr},
        {penv, "Time 1", 0, tone_byte(3, 0x0B), 0, 0, nullptr},
        {penv, "Time 2", 0, tone_byte(3, 0x0C), 0, 0, nullptr},
        {penv, "Time 3", 0, tone_byte(3, 0x0D), 0, 0, nullptr},
        {penv, "Time 4", 0, tone_byte(3, 0x0E), 0, 0, nullptr},
        {penv, "Level 0", 0, tone_byte(3, 0x0F), 50, 0, nullptr},
        {penv, "Level 1", 0, tone_byte(3, 0x10), 50, 0, nullptr},
        {penv, "Level 2", 0, tone_byte(3, 0x11), 50, 0, nullptr},
        {penv, "End level", 0, tone_byte(3, 0x13), 50, 0, nullptr},
        {lfo, "Rate", 0, tone_byte(3, 0x14), 0, 59, nullptr},
        {lfo, "Depth", 0, tone_byte(3, 0x15), 0, 18, nullptr},
        {lfo, "Mod sens", 0, tone_byte(3, 0x16), 0, 100, nullptr},
        {tvf, "Cutoff", 0, tone_byte(3, 0x17), 0, 0, nullptr},
        {tvf, "Resonance", 0, tone_byte(3, 0x18), 0, 0, nullptr},
        {tvf, "Keyfollow", 0, tone_byte(3, 0x19), 0, 11, "1 (normal)"},
        {tvf, "Bias point", 0, tone_byte(3, 0x1A), 0, 0, "<A1"},
        {tvf, "Bias level", 0, tone_byte(3, 0x1B), 7, 0, nullptr},
        {tvf, "Env depth", 0, tone_byte(3, 0x1C), 0, 0, nullptr},
        {tvf, "Env velocity", 0, tone_byte(3, 0x1D), 0, 0, nullptr},
        {tvf, "Depth keyf", 0, tone_byte(3, 0x1E), 0, 0, nullptr},
        {tvf, "Time keyf", 0, tone_byte(3, 0x1F), 0, 0, nullptr},
        {tvf, "Time 1", 0, tone_byte(3, 0x20), 0, 0, nullptr},
        {tvf, "Time 2", 0, tone_byte(3, 0x21), 0, 0, nullptr},
        {tvf, "Time 3", 0, tone_byte(3, 0x22), 0, 0, nullptr},
        {tvf, "Release time", 0, tone_byte(3, 0x24), 0, 0, nullptr},
        {tvf, "Level 1", 0, tone_byte(3, 0x25), 0, 0, nullptr},
        {tvf, "Level 2", 0, tone_byte(3, 0x26), 0, 0, nullptr},
        {tvf, "Sustain", 0, tone_byte(3, 0x28), 0, 0, nullptr},
        {tva, "Level", 0, tone_byte(3, 0x29), 0, 83, nullptr},
        {tva, "Velocity", 0, tone_byte(3, 0x2A), 50, 19, nullptr},
        {tva, "Bias point 1", 0, tone_byte(3, 0x2B), 0, 91, ">C4"},
        {tva, "Bias level 1", 0, tone_byte(3, 0x2C), 12, -3, nullptr},
        {tva, "Bias point 2", 0, tone_byte(3, 0x2D), 0, 27, "<C4"},
        {tva, "Bias level 2", 0, tone_byte(3, 0x2E), 12, 0, nullptr},
        {tva, "Time keyf", 0, tone_byte(3, 0x2F), 0, 0, nullptr},
        {tva, "Time velo", 0, tone_byte(3, 0x30), 0, 0, nullptr},
        {tva, "Time 1", 0, tone_byte(3, 0x31), 0, 0, nullptr},
        {tva, "Time 2", 0, tone_byte(3, 0x32), 0, 37, nullptr},
        {tva, "Time 3", 0, tone_byte(3, 0x33), 0, 72, nullptr},
        {tva, "Release time", 0, tone_byte(3, 0x35), 0, 70, nullptr},
        {tva, "Level 1", 0, tone_byte(3, 0x36), 0, 100, nullptr},
        {tva, "Level 2", 0, tone_byte(3, 0x37), 0, 90, nullptr},
        {tva, "Sustain", 0, tone_byte(3, 0x39), 0, 70, nullptr},
    };
}

// tone memory 34 "Ethnicity", partial 4.
std::vector<Panel> d110p4_ethnicity()
{
    // Partial 4 starts at offset 196 and its last row, the TVA sustain at 0x39, is byte 253. The
    // mute value 3 leaves this partial off in the tone, but its bytes are decoded like those of a
    // sounding one. The filter's bias point 103 is 64 + 39, so it shows ">C5".
    return {
        {nullptr, "Tone name", 0, 8, 0, 0, "Ethnicity "},
        {nullptr, "Unit number", 0, 2, -1, 17, nullptr},
        {nullptr, "Struct 1 & 2", 0, 18, -1, 6, nullptr},
        {nullptr, "Struct 3 & 4", 0, 19, -1, 9, nullptr},
        {nullptr, "Partial mute", 0, 20, 0, 3, "1 2 - -"},
        {nullptr, "Env mode", 0, 21, 0, 0, "Normal"},
        {wg, "Pitch coarse", 0, tone_byte(4, 0x00), 0, 36, "C4"},
        {wg, "Pitch fine", 0, tone_byte(4, 0x01), 50, 0, nullptr},
        {wg, "Keyfollow", 0, tone_byte(4, 0x02), 0, 11, "1 (normal)"},
        {wg, "Bender", 0, tone_byte(4, 0x03), 0, 1, "ON"},
        {wg, "Waveform", 0, tone_byte(4, 0x04), 0, 0, "SQU/1"},
        {wg, "PCM wave", 0, tone_byte(4, 0x05), -1, 53, nullptr},
        {wg, "Pulse width", 0, tone_byte(4, 0x06), 0, 0, nullptr},
        {wg, "PW velocity", 0, tone_byte(4, 0x07), 7, 0, nullptr},
        {penv, "Depth", 0, tone_byte(4, 0x08), 0, 0, nullptr},
        {penv, "Velocity", 0, tone_byte(4, 0x09), 0, 0, nullptr},
        {penv, "Time keyf", 0, tone_byte(4, 0x0A), 0, 0, nullptr},
        {penv, "Time 1", 0, tone_byte(4, 0x0B), 0, 0, nullptr},
        {penv, "Time 2", 0, tone_byte(4, 0x0C), 0, 0, nullptr},
        {penv, "Time 3", 0, tone_byte(4, 0x0D), 0, 0, nullptr},
        {penv, "Time 4", 0, tone_byte(4, 0x0E), 0, 0, nullptr},
        {penv, "Level 0", 0, tone_byte(4, 0x0F), 50, 0, nullptr},
        {penv, "Level 1", 0, tone_byte(4, 0x10), 50, 0, nullptr},
        {penv, "Level 2", 0, tone_byte(4, 0x11), 50, 0, nullptr},
        {penv, "End level", 0, tone_byte(4, 0x13), 50, 0, nullptr},
        {lfo, "Rate", 0, tone_byte(4, 0x14), 0, 64, nullptr},
        {lfo, "Depth", 0, tone_byte(4, 0x15), 0, 23, nullptr},
        {lfo, "Mod sens", 0, tone_byte(4, 0x16), 0, 67, nullptr},
        {tvf, "Cutoff", 0, tone_byte(4, 0x17), 0, 100, nullptr},
        {tvf, "Resonance", 0, tone_byte(4, 0x18), 0, 16, nullptr},
        {tvf, "Keyfollow", 0, tone_byte(4, 0x19), 0, 5, "1/4"},
        {tvf, "Bias point", 0, tone_byte(4, 0x1A), 0, 103, ">C5"},
        {tvf, "Bias level", 0, tone_byte(4, 0x1B), 7, -1, nullptr},
        {tvf, "Env depth", 0, tone_byte(4, 0x1C), 0, 67, nullptr},
        {tvf, "Env velocity", 0, tone_byte(4, 0x1D), 0, 0, nullptr},
        {tvf, "Depth keyf", 0, tone_byte(4, 0x1E), 0, 0, nullptr},
        {tvf, "Time keyf", 0, tone_byte(4, 0x1F), 0, 2, nullptr},
        {tvf, "Time 1", 0, tone_byte(4, 0x20), 0, 26, nullptr},
        {tvf, "Time 2", 0, tone_byte(4, 0x21), 0, 52, nullptr},
        {tvf, "Time 3", 0, tone_byte(4, 0x22), 0, 89, nullptr},
        {tvf, "Release time", 0, tone_byte(4, 0x24), 0, 56, nullptr},
        {tvf, "Level 1", 0, tone_byte(4, 0x25), 0, 71, nullptr},
        {tvf, "Level 2", 0, tone_byte(4, 0x26), 0, 71, nullptr},
        {tvf, "Sustain", 0, tone_byte(4, 0x28), 0, 20, nullptr},
        {tva, "Level", 0, tone_byte(4, 0x29), 0, 100, nullptr},
        {tva, "Velocity", 0, tone_byte(4, 0x2A), 50, 0, nullptr},
        {tva, "Bias point 1", 0, tone_byte(4, 0x2B), 0, 91, ">C4"},
        {tva, "Bias level 1", 0, tone_byte(4, 0x2C), 12, 0, nullptr},
        {tva, "Bias point 2", 0, tone_byte(4, 0x2D), 0, 27, "<C4"},
        {tva, "Bias level 2", 0, tone_byte(4, 0x2E), 12, 0, nullptr},
        {tva, "Time keyf", 0, tone_byte(4, 0x2F), 0, 2, nullptr},
        {tva, "Time velo", 0, tone_byte(4, 0x30), 0, 0, nullptr},
        {tva, "Time 1", 0, tone_byte(4, 0x31), 0, 35, nullptr},
        {tva, "Time 2", 0, tone_byte(4, 0x32), 0, 63, nullptr},
        {tva, "Time 3", 0, tone_byte(4, 0x33), 0, 58, nullptr},
        {tva, "Release time", 0, tone_byte(4, 0x35), 0, 81, nullptr},
        {tva, "Level 1", 0, tone_byte(4, 0x36), 0, 92, nullptr},
        {tva, "Level 2", 0, tone_byte(4, 0x37), 0, 100, nullptr},
        {tva, "Sustain", 0, tone_byte(4, 0x39), 0, 78, nullptr},
    };
}

// The instrument's checksum of its dump; none for the DW-8000.
struct Checksum {
    // Offsets in the whole dump, counted from its F0; first and last are both included in the sum.
    int at, first, last;  // at < 0: none
};

// One run of the parameterised tests: a template, the dump its table was written for, and what is
// needed to predict a saved dump.
struct Instrument {
    const char* name;
    const char* fixture;
    // A function rather than a finished list, so each test builds its own rows when it asks for
    // them.
    std::vector<Panel> (*table)();
    Checksum sum;
    // Unused places are null and are skipped. These dumps are checked against their own bytes
    // alone, because the table's shown values belong to the fixture.
    const char* others[3];  // other real dumps of the instrument
};

// The four D-110 templates share four tone dumps: each takes a different one as its fixture and
// the remaining three as others, so each partial's layout is checked against all four tones. The
// DX21 sum covers the 93 voice bytes 6 to 98 and is kept at 99; the D-110 sum starts at 5, so that
// it includes the address bytes.
const Instrument instruments[] = {
    {"DX21.TEM", "yamaha_tx81z_filterbass_vced.syx", dx21_filterbass, {99, 6, 98}, {}},
    {"DW8000.TEM",
     "korg_dw8000_program_00.syx",
     dw8000_program_00,
     {-1, 0, 0},
     {"korg_dw8000_program_05.syx"}},
    {"D110.TEM",
     "roland_d10_tone_00.syx",
     d110_big_synt,
     {264, 5, 263},
     {"roland_d10_tone_01.syx", "roland_d10_tone_10.syx", "roland_d10_tone_33.syx"}},
    {"D110P2.TEM",
     "roland_d10_tone_01.syx",
     d110p2_again,
     {264, 5, 263},
     {"roland_d10_tone_00.syx", "roland_d10_tone_10.syx", "roland_d10_tone_33.syx"}},
    {"D110P3.TEM",
     "roland_d10_tone_10.syx",
     d110p3_bugiwash,
     {264, 5, 263},
     {"roland_d10_tone_00.syx", "roland_d10_tone_01.syx", "roland_d10_tone_33.syx"}},
    {"D110P4.TEM",
     "roland_d10_tone_33.syx",
     d110p4_ethnicity,
     {264, 5, 263},
     {"roland_d10_tone_00.syx", "roland_d10_tone_01.syx", "roland_d10_tone_10.syx"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Instrument. Without it, a failure message would print the parameter as raw bytes.
void PrintTo(const Instrument& i, std::ostream* os) { *os << i.name; }

// The Yamaha and Roland rule: the low 7 bits of minus the sum of the data bytes (Roland's with
// the address bytes).
void put_checksum(std::vector<uint8_t>& m, const Checksum& s)
{
    // Leaving here keeps a DW-8000 dump as it is; going on with at = -1 would index outside the
    // vector.
    if (s.at < 0)
        return;
    // The range must not contain the checksum's own byte, or the old checksum would count towards
    // the new one.
    int sum = 0;
    for (int off = s.first; off <= s.last; ++off)
        sum += m[static_cast<size_t>(off)];
    // The minus binds tighter than the mask. A sum of 300 gives -300 & 0x7F = 84, and 300 + 84 =
    // 384 is a multiple of 128; a sum that is already a multiple of 128 gives 0. The result always
    // fits in the seven bits a MIDI data byte may use.
    m[static_cast<size_t>(s.at)] = static_cast<uint8_t>(-sum & 0x7F);
}

// A shipped template loaded from a working folder of its own, and its fields found by label.
class PanelScreen : public ShippedTemplateSession {
protected:
    // Returns the fixture's bytes exactly as read from disk, so that a test can compare the fields
    // with them or turn them into the expected result of a save.
    std::vector<uint8_t> open(const char* fixture)
    {
        std::vector<uint8_t> bytes =
            file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / fixture);
        open_bytes(bytes);
        return bytes;
    }
    // Takes bytes instead of a fixture name so that a test can open a dump it has altered. The
    // template has to be loaded by then.
    void open_bytes(const std::vector<uint8_t>& bytes)
    {
        // The dump goes through a real file because kP_open_patch finds it by the name in t. That
        // name is set without an extension and in lower case, while the file is DUMP.SYX.
        dir.write("DUMP.SYX", bytes);
        std::strcpy(t.patch_file_name, "dump");
        // A failed open is recorded but doesn't end the test, so the field checks that follow may
        // fail as a consequence of it.
        EXPECT_EQ(kP_open_patch(&t), 1);
    }
    std::vector<uint8_t> save()
    {
        // Saving under a second name keeps the result apart from DUMP.SYX, so the bytes read back
        // can't be the dump that was opened.
        std::strcpy(t.patch_file_name, "again");
        kP_save_patch(&t);
        return dir.read("AGAIN.SYX");
    }

    // The label's literal: when a group is given, the first of its text below the group's
    // heading, in the heading's column or the next; else the only one of its text.
    const literal_struct* label_of(const Panel& p) const
    {
        // A null heading from here on means that the row names no group; a named group that isn't
        // on the screen returns null at once, so it isn't mistaken for that case.
        const literal_struct* heading = nullptr;
        if (p.group != nullptr) {
            // Literals are numbered from 1 to lcnt inclusive. The loop runs to the end, so when a
            // text occurs more than once its last literal becomes the heading. That matters for a
            // text such as "Delay", which the DW-8000 table uses both as a heading and as a label.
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
                // The column limits keep out equal labels of groups that stand side by side; the
                // one extra column allows for labels indented below their heading.
                bool under =
                    lit.lr > heading->lr && lit.lc >= heading->lc && lit.lc <= heading->lc + 1;
                // The nearest row below wins whatever the order of the literals, so an equal label
                // of a group further down in the same column isn't taken instead.
                if (under && (found == nullptr || lit.lr < found->lr))
                    found = &lit;
                continue;
            }
            found = &lit;
            ++count;
        }
        // Without a group, a missing or repeated label gives null, so an ambiguous row fails its
        // test instead of checking whichever field comes first. With a group, found is already
        // null when nothing stood below the heading.
        return heading == nullptr && count != 1 ? nullptr : found;
    }
    // The field of the table's row, or null.
    screen_field_struct* field_of(const Panel& p)
    {
        // Uses only the group, label and nth of the row. The pointer it returns leads into t
        // itself, so writing through it edits the value that save() later puts in the dump.
        const literal_struct* lit = label_of(p);
        if (lit == nullptr)
            return nullptr;
        // Gathers the fields on the label's row that start to its right, including those of other
        // groups further along the row.
        std::vector<screen_field_struct*> right;
        for (int f = 1; f <= t.fcnt; ++f)
            if (t.fsa[f].fr == lit->lr && t.fsa[f].fc > lit->lc)
                right.push_back(&t.fsa[f]);
        // The order of the fields in t.fsa need not follow the screen, so nth has a meaning only
        // after sorting by column. An nth past the last field gives null.
        std::sort(right.begin(), right.end(), [](auto* a, auto* b) { return a->fc < b->fc; });
        return p.nth < static_cast<int>(right.size()) ? right[static_cast<size_t>(p.nth)] : nullptr;
    }
    // Looks for the entry whose value equals the field's number, not for the entry at that
    // position, since a list's values need not count up from 0. A field without a list, or with a
    // number its list doesn't hold, gives "(none)", which then shows in the failure message.
    static std::string value_name(const screen_field_struct& f)
    {
        for (int i = 0; f.fv != nullptr && i < f.fv->vn; ++i)
            if (f.fv->vv[i] == f.fnum)
                return f.fv->vt[i];
        return "(none)";
    }
    static std::string text_of(const screen_field_struct& f)
    {
        // The length is capped at the field's width, so text that fills the field is read
        // correctly even without a terminator. Trailing spaces are kept.
        return std::string(f.falp, strnlen(f.falp, static_cast<size_t>(f.fl)));
    }
    // Labels a failure with its row, for example "Oscillator 1 Level #0"; without it, a failed
    // comparison in a loop wouldn't tell which field was wrong.
    std::string where(const Panel& p) const
    {
        return std::string(p.group != nullptr ? p.group : "") + " " + p.label + " #" +
               std::to_string(p.nth);
    }
};

class PanelValues : public PanelScreen, public ::testing::WithParamInterface<Instrument> {
protected:
    // GoogleTest calls only the most derived SetUp, so the base class's has to be called here, and
    // it comes before the template is loaded.
    void SetUp() override
    {
        PanelScreen::SetUp();
        load(GetParam().name);
    }
};

// Every field shows what the panel shows for the real dump, and the table names every field
// of the template exactly once.
TEST_P(PanelValues, EveryFieldShowsThePanelValue)
{
    open(GetParam().fixture);
    // Collects the fields by address. Together with the count at the end this proves a one-to-one
    // match: a failed insert means that two rows lead to one field, and a smaller total means that
    // the template has a field no row describes.
    std::set<const screen_field_struct*> seen;
    for (const Panel& p : GetParam().table()) {
        SCOPED_TRACE(where(p));
        screen_field_struct* f = field_of(p);
        // Stops the whole test, because the lines below use the pointer.
        ASSERT_NE(f, nullptr) << "no such field on the screen";
        EXPECT_TRUE(seen.insert(f).second) << "the field is in the table twice";
        // Type 'A' marks a text field, whose content is in falp; its number isn't compared.
        if (f->ft == 'A') {
            EXPECT_EQ(text_of(*f), p.name);
            continue;
        }
        EXPECT_EQ(f->fnum, p.shown);
        if (p.name != nullptr) {
            EXPECT_EQ(value_name(*f), p.name);
        } else {
            // Forces the table to name the value wherever the template has a list, so a list can't
            // go unchecked.
            EXPECT_EQ(f->fv, nullptr) << "a list the table does not name";
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), t.fcnt);
}

// In every real dump of the instrument, each field holds the byte where the instrument keeps
// its parameter, turned into the panel's value.
TEST_P(PanelValues, EveryRealDumpDecodesAsTheInstrumentKeepsIt)
{
    // The fixture comes first, followed by those of the three other places that are filled; the
    // DX21 has none.
    std::vector<const char*> dumps = {GetParam().fixture};
    for (const char* other : GetParam().others)
        if (other != nullptr)
            dumps.push_back(other);
    for (const char* dump : dumps) {
        SCOPED_TRACE(dump);
        // Each dump is opened into the template that is already loaded, so a value left over from
        // the dump before would show up as a mismatch here.
        std::vector<uint8_t> bytes = open(dump);
        for (const Panel& p : GetParam().table()) {
            SCOPED_TRACE(where(p));
            screen_field_struct* f = field_of(p);
            ASSERT_NE(f, nullptr);
            if (f->ft == 'A') {
                // The expected text comes from the dump itself, as many bytes as the field is
                // wide, so this also holds for the dumps whose names aren't in the table.
                EXPECT_EQ(text_of(*f),
                          std::string(bytes.begin() + p.offset, bytes.begin() + p.offset + f->fl));
                continue;
            }
            // The byte is widened to int before the subtraction, so a stored 47 with bias 50 gives
            // -3 and doesn't wrap round.
            EXPECT_EQ(f->fnum, bytes[static_cast<size_t>(p.offset)] - p.bias);
            // Real dumps have to fall within the field's limits as well; a range set too narrow in
            // the template would fail here even though the byte was decoded correctly.
            EXPECT_GE(f->fnum, f->fmn);
            EXPECT_LE(f->fnum, f->fmx);
        }
    }
}

// Every field changed at once is saved into the parameter's own byte and nowhere else, with
// the instrument's checksum.
TEST_P(PanelValues, EveryEditLandsOnItsParameter)
{
    // Starts from the original dump, so the final comparison also covers the bytes that no field
    // edits, such as the header and the offsets without a row.
    std::vector<uint8_t> expected = open(GetParam().fixture);
    for (const Panel& p : GetParam().table()) {
        SCOPED_TRACE(where(p));
        screen_field_struct* f = field_of(p);
        ASSERT_NE(f, nullptr);
        if (f->ft == 'A') {
            // Cut to the field's width, so the name can't run over the bytes that follow it in the
            // dump.
            const std::string name =
                std::string("NEW NAME Z").substr(0, static_cast<size_t>(f->fl));
            // The field receives a terminator, but only the characters themselves are copied into
            // the expected dump.
            std::snprintf(f->falp, sizeof f->falp, "%s", name.c_str());
            std::copy(name.begin(), name.end(), expected.begin() + p.offset);
            continue;
        }
        const int span = f->fmx - f->fmn + 1;
        // With a single possible value the step below would leave the field as it was, and the
        // test would prove nothing about it.
        ASSERT_GT(span, 1);
        // Moves to the next value and wraps at the top, so the number changes and stays in range.
        // In a field from -3 to 3, 0 becomes -3 + 4 % 7 = 1, and 3 becomes -3 + 7 % 7 = -3. Taking
        // off the minimum first keeps the left side of % from being negative.
        f->fnum = static_cast<int16_t>(f->fmn + (f->fnum - f->fmn + 1) % span);
        // The same bias as in decoding, applied the other way: a detune of 1 with bias 3 is
        // expected as byte 4.
        expected[static_cast<size_t>(p.offset)] = static_cast<uint8_t>(f->fnum + p.bias);
    }
    // Has to come after the loop, since the sum depends on the edited bytes.
    put_checksum(expected, GetParam().sum);
    // Compares the whole file, including its length. An edit written to a wrong byte shows up
    // twice, once where it landed and once where it is missing.
    EXPECT_EQ(save(), expected);
}

// A DX100 voice keeps OP2's attack rate (here 22, the other operators' 31) at offset 19, the
// second block's first byte: the screen shows it in OP2's column, and an edit in that column
// goes back to that byte.
using Dx21Operators = PanelScreen;

TEST_F(Dx21Operators, TheSecondBlockIsOperatorTwo)
{
    load("DX21.TEM");
    std::vector<uint8_t> voice =
        file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "yamaha_tx81z_filterbass_vced.syx");
    // Makes sure that offsets 19 and 99 exist before they are written.
    ASSERT_EQ(voice.size(), 101u);
    // The filter bass has 31 for all four operators, which can't reveal a swap of columns; one
    // differing value can.
    voice[19] = 22;
    // Lowering the byte from 31 to 22 takes 9 from the sum, so the checksum rises by 9, modulo
    // 128.
    put_checksum(voice, {99, 6, 98});
    open_bytes(voice);
    const int shown[] = {31, 22, 31, 31};
    for (int op = 1; op <= 4; ++op) {
        // Offset, bias and shown value are left at 0, since field_of doesn't read them.
        screen_field_struct* f = field_of({nullptr, "Attack rate", op - 1, 0, 0, 0, nullptr});
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->fnum, shown[op - 1]) << "OP" << op;
    }
    // Used without a null check because the loop above has already found this field as its second
    // one.
    field_of({nullptr, "Attack rate", 1, 0, 0, 0, nullptr})->fnum = 7;
    voice[19] = 7;
    put_checksum(voice, {99, 6, 98});
    EXPECT_EQ(save(), voice);
}

// Runs the three PanelValues tests once for each entry of the instruments table.
INSTANTIATE_TEST_SUITE_P(Instruments, PanelValues, ::testing::ValuesIn(instruments),
                         [](const ::testing::TestParamInfo<Instrument>& param_info) {
                             std::string name = param_info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the extension is cut off: "DX21.TEM" becomes "DX21". The
                             // part before the dot has to differ between entries, since the names
                             // must be unique.
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
