// The Librarian menu's file commands, and F9 and F10 on files that hold more than one patch,
// through the editor's own screens: the DX7's 32-voice bulk dump read with DX7.TEM, runs of
// single voices, and the example instrument, whose template describes no bank.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "template/template_record.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/shipped_templates.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using kelvo_test::dx7_voice;
using kelvo_test::file_bytes;

constexpr size_t bank_size = 4104;
constexpr size_t voice_size = 128;
constexpr size_t first_voice = 6;
constexpr size_t bank_checksum = 4102;

std::vector<uint8_t> rom1a()
{
    return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" /
                      "yamaha_dx7_rom1a_bank.syx");
}

// The voice names of a 32-voice bulk dump as the instrument's documentation places them: the
// last 10 bytes of each 128-byte packed voice.
std::vector<std::string> voice_names(const std::vector<uint8_t>& bank)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < 32; ++k) {
        const size_t at = first_voice + voice_size * k + 118;
        names.emplace_back(bank.begin() + static_cast<long>(at),
                           bank.begin() + static_cast<long>(at + 10));
    }
    return names;
}

// The bulk dump's checksum: minus the sum of the 4096 voice bytes, seven bits.
uint8_t bank_sum(const std::vector<uint8_t>& bank)
{
    int sum = 0;
    for (size_t i = first_voice; i < bank_checksum; ++i)
        sum += bank[i];
    return static_cast<uint8_t>(-sum & 0x7F);
}

// The offsets at which two files of one length differ.
std::vector<size_t> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

// A slot's list line: its number, right-aligned to two digits, and its name.
std::string slot_line(int slot, const std::string& name)
{
    std::string number = std::to_string(slot);
    return std::string(2 - std::min<size_t>(2, number.size()), ' ') + number + "  " + name;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Step load_dx7() { return keys({key::f7}) + text("dx7") + keys({key::enter}); }
// The Librarian menu's item with hot key `item`: Esc, Alt-L opens the menu, then the item.
Step librarian(int item) { return keys({key::esc, key::alt_l, item}); }
Step typed(const std::string& name) { return text(name) + keys({key::enter}); }
// Down `n` times in a list, then Enter.
Step pick(int n)
{
    Step s;
    for (int i = 0; i < n; ++i)
        s = s + keys({key::down});
    return s + keys({key::enter});
}
// F3 with changes pending: Discard, then Exit.
Step discard_and_quit() { return keys({key::f3, 'D', key::enter}); }

// Operator 1's EG rate 1 is the field the cursor starts on; in a single voice it is parameter
// 105, and in a packed voice byte 85 (operator 1 is the sixth block of 17).
constexpr size_t op1_rate1_single = 6 + 105;
constexpr size_t op1_rate1_packed = 85;

// DX7.TEM loaded into a record of the test's own, to take slots out of the files the editor
// wrote with the bank module.
class Dx7Record {
public:
    Dx7Record()
    {
        std::snprintf(t.template_file_name, name_size, "%s", "DX7.TEM");
        FILE* f = std::fopen(kelvo_test::shipped_template("DX7.TEM").c_str(), "r");
        loaded = f != nullptr && template_module::load_template_stream(t, f, nullptr, 1) == 1;
        if (f != nullptr)
            std::fclose(f);
    }
    ~Dx7Record()
    {
        if (loaded)
            template_module::free_template(t);
    }
    Dx7Record(const Dx7Record&) = delete;
    Dx7Record& operator=(const Dx7Record&) = delete;

    // The single voice that slot `slot` (from 0) of `file` holds; empty for none.
    std::vector<uint8_t> voice(const std::vector<uint8_t>& file, int slot) const
    {
        bank::bank_contents c = bank::read_bank(t, file.data(), file.size());
        if (!loaded || static_cast<size_t>(slot) >= c.slots.size())
            return {};
        return bank::extract_slot(t, file.data(), c.slots[static_cast<size_t>(slot)]);
    }
    size_t slots(const std::vector<uint8_t>& file) const
    {
        return bank::read_bank(t, file.data(), file.size()).slots.size();
    }

    template_struct t{};
    bool loaded = false;
};

class LibrarianTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dir.write("DX7.TEM", kelvo_test::shipped_template_text("DX7.TEM"));
        write_file("ROM1A.SYX", rom1a());
    }

    // The headline from column `col`, without the blanks after it.
    static std::string headline_end(const Shot& s, size_t col)
    {
        std::string end = s.lines[0].substr(col);
        while (!end.empty() && end.back() == ' ')
            end.pop_back();
        return end;
    }

    Dx7Record dx7;
};

TEST_F(LibrarianTest, TheMenuIsRealOnlyWithABankTemplate)
{
    // The example template has no bank: every item of the Librarian stays a placeholder, its
    // hot keys and Enter choose nothing, and Esc leaves with a bell.
    run({load_example(), keys({key::enter}),
         keys({key::esc, key::alt_l, 'C', 'E', 'I', key::down, key::enter}), keys({key::esc}),
         load_dx7(), keys({key::enter}), keys({key::esc, key::alt_l}), keys({key::esc}), quit()});
    EXPECT_TRUE(shot(2).shows("Extract..."));
    EXPECT_FALSE(shot(2).shows("Send..."));
    EXPECT_EQ(shot(2).bells, shot(1).bells);
    EXPECT_EQ(shot(3).bells, shot(2).bells + 1);
    EXPECT_EQ(shot(3).lines, shot(1).lines);
    // With DX7.TEM the items are commands, and the box has the fifth.
    EXPECT_TRUE(shot(6).shows("Create..."));
    EXPECT_TRUE(shot(6).shows("Import..."));
    EXPECT_TRUE(shot(6).shows("Send..."));
}

TEST_F(LibrarianTest, F9OnABankOffersItsSlotsAndTheChosenOneIsOnTheScreen)
{
    const std::vector<std::string> names = voice_names(rom1a());
    ASSERT_EQ(names[0], "BRASS   1 ");
    struct Case {
        const char* what;
        Step choose;
        int slot;  // from 1
    };
    const Case cases[] = {
        {"the first, at once", keys({key::enter}), 1},
        {"past the first screen", pick(20), 21},
        {"the last, with End", keys({key::end, key::enter}), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run({load_dx7(), keys({key::enter}), open("rom1a"), c.choose, quit()});
        const Shot& list = shot(2);
        EXPECT_TRUE(list.shows("ROM1A.SYX"));  // the list's title
        for (int k = 1; k <= 18; ++k)
            EXPECT_TRUE(list.shows(slot_line(k, names[k - 1]))) << k;
        EXPECT_FALSE(list.shows(slot_line(19, names[18])));  // one column that scrolls
        const Shot& open = shot(3);
        EXPECT_EQ(open.patch_loaded, 1);
        EXPECT_EQ(open.patch_file_name, "ROM1A.SYX");
        EXPECT_EQ(open.patch_changed, 0);
        EXPECT_TRUE(open.shows("Voice name"));
        EXPECT_TRUE(open.shows(names[static_cast<size_t>(c.slot - 1)]));
        EXPECT_TRUE(open.lines[0].ends_with("File: ROM1A.SYX slot " + std::to_string(c.slot)))
            << open.lines[0];
        EXPECT_TRUE(open.lines[0].find("Template: DX7.TEM") != std::string::npos);
    }
}

TEST_F(LibrarianTest, EscAtTheSlotListLeavesEverythingAsItWas)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    run({load_dx7(), keys({key::enter}), open("solo"), open("rom1a"), keys({key::esc}), quit()});
    EXPECT_TRUE(shot(3).shows(slot_line(1, "BRASS   1 ")));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
    EXPECT_EQ(shot(4).patch_file_name, "SOLO.SYX");
    EXPECT_EQ(shot(4).patch_loaded, 1);
}

TEST_F(LibrarianTest, F10PutsTheEditedSlotBackAndChangesNothingElse)
{
    struct Case {
        Step choose;
        size_t slot;  // from 0
    };
    const Case cases[] = {{keys({key::enter}), 0},
                          {pick(20), 20},
                          {keys({key::end, key::enter}), 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        write_file("ROM1A.SYX", rom1a());
        run({load_dx7(), keys({key::enter}), open("rom1a"), c.choose, typed("50"), keys({key::f10}),
             discard_and_quit()});
        EXPECT_EQ(shot(5).lines[0], shot(4).lines[0]);  // F10 writes where the headline said

        const std::vector<uint8_t> before = rom1a();
        const std::vector<uint8_t> after = read_file("ROM1A.SYX");
        ASSERT_EQ(after.size(), bank_size);
        const size_t at = first_voice + voice_size * c.slot + op1_rate1_packed;
        ASSERT_NE(before[at], 50);
        EXPECT_EQ(after[at], 50);
        EXPECT_EQ(after[bank_checksum], bank_sum(after));
        std::vector<size_t> changed = differences(before, after);
        EXPECT_EQ(changed, (std::vector<size_t>{at, bank_checksum}));
    }
}

TEST_F(LibrarianTest, F9OnOneVoiceIsTheSingleVoiceFileItAlwaysWas)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    run({load_dx7(), keys({key::enter}), open("solo"), typed("50"), keys({key::f10}),
         discard_and_quit()});
    const Shot& open = shot(2);
    EXPECT_TRUE(open.shows("SOLO      "));
    EXPECT_EQ(headline_end(open, 59), "File: SOLO.SYX");
    std::vector<uint8_t> expected = dx7_voice("SOLO");
    const std::vector<uint8_t> saved = read_file("SOLO.SYX");
    ASSERT_EQ(saved.size(), 163u);
    expected[op1_rate1_single] = 50;
    EXPECT_EQ(differences(expected, saved), (std::vector<size_t>{161}));  // the checksum
}

TEST_F(LibrarianTest, ARunOfSinglesIsABankToo)
{
    // Three voices one after the other; the second is edited and goes back where it was.
    const std::vector<uint8_t> three =
        joined({dx7_voice("ONE"), dx7_voice("TWO"), dx7_voice("THREE")});
    write_file("THREE.SYX", three);
    run({load_dx7(), keys({key::enter}), open("three"), pick(1), typed("50"), keys({key::f10}),
         discard_and_quit()});
    EXPECT_TRUE(shot(2).shows("1  ONE"));
    EXPECT_TRUE(shot(2).shows("3  THREE"));
    EXPECT_TRUE(shot(3).shows("TWO       "));
    EXPECT_TRUE(shot(3).lines[0].ends_with("File: THREE.SYX slot 2"));
    const std::vector<uint8_t> after = read_file("THREE.SYX");
    ASSERT_EQ(after.size(), three.size());
    EXPECT_EQ(after[163 + op1_rate1_single], 50);
    EXPECT_EQ(differences(three, after), (std::vector<size_t>{163 + op1_rate1_single, 163 + 161}));
    EXPECT_EQ(dx7.voice(after, 1)[op1_rate1_single], 50);
}

TEST_F(LibrarianTest, OneVoiceAmongOtherMessagesGoesBackAmongThem)
{
    // A program change before the voice and a control change after it: the voice is slot 1,
    // opened without a list, and F10 keeps every other byte.
    const std::vector<uint8_t> file =
        joined({{0xC0, 0x05}, dx7_voice("MIDDLE"), {0xB0, 0x07, 0x64}});
    write_file("MIDDLE.SYX", file);
    run({load_dx7(), keys({key::enter}), open("middle"), typed("50"), keys({key::f10}),
         discard_and_quit()});
    EXPECT_TRUE(shot(2).shows("MIDDLE    "));
    EXPECT_TRUE(shot(2).lines[0].ends_with("File: MIDDLE.SYX slot 1"));
    const std::vector<uint8_t> after = read_file("MIDDLE.SYX");
    ASSERT_EQ(after.size(), file.size());
    EXPECT_EQ(differences(file, after), (std::vector<size_t>{2 + op1_rate1_single, 2 + 161}));
}

TEST_F(LibrarianTest, WithoutABankALongerFileIsSavedOnlyUnderANewName)
{
    // Two example patches in one file: the first is shown, as always; F10 says why it will not
    // write the file and asks for a name.
    const std::vector<uint8_t> two =
        joined({example_patch("Brass", 1, 64), example_patch("Flute", 2, 32)});
    struct Case {
        const char* what;
        Step answer;  // to the name prompt
        bool new_file;
    };
    const Case cases[] = {
        {"Esc", keys({key::esc}), false},
        {"a new name", typed("single") + keys({key::f10}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("TWO.SYN", two);
        std::filesystem::remove(dir.file("SINGLE.SYN"));
        run({load_example(), keys({key::enter}), open("two"), keys({key::f10}), keys({key::enter}),
             c.answer, quit()});
        EXPECT_TRUE(shot(2).shows("Brass"));
        EXPECT_EQ(shot(2).patch_file_name, "TWO.SYN");
        EXPECT_TRUE(shot(3).shows("TWO.SYN holds more than this patch."));
        EXPECT_TRUE(
            shot(3).shows("Saving over it would lose the rest: save the patch under a new name."));
        EXPECT_TRUE(shot(4).shows("Save patch as [.SYN]:"));
        EXPECT_EQ(read_file("TWO.SYN"), two);
        EXPECT_EQ(file_exists("SINGLE.SYN"), c.new_file);
        if (c.new_file) {
            // The new file is the patch itself: the second F10 writes it without a word.
            EXPECT_EQ(read_file("SINGLE.SYN"), example_patch("Brass", 1, 64));
            EXPECT_EQ(shot(5).patch_file_name, "SINGLE.SYN");
            EXPECT_FALSE(shot(5).shows("holds more"));
        } else {
            EXPECT_EQ(shot(5).lines, shot(2).lines);
        }
    }
}

TEST_F(LibrarianTest, ExtractTakesASlotOutToEditAndF10PutsItBack)
{
    const std::vector<std::string> names = voice_names(rom1a());
    run({load_dx7(), keys({key::enter}), librarian('E'), typed("rom1a"), pick(9), typed("50"),
         keys({key::f10}), discard_and_quit()});
    EXPECT_TRUE(shot(2).shows("Extract from library [.SYX]:"));
    EXPECT_TRUE(shot(3).shows(slot_line(10, names[9])));
    const Shot& open = shot(4);
    EXPECT_TRUE(open.shows(names[9]));
    EXPECT_TRUE(open.lines[0].ends_with("File: ROM1A.SYX slot 10"));
    EXPECT_EQ(open.patch_loaded, 1);
    const std::vector<uint8_t> after = read_file("ROM1A.SYX");
    const size_t at = first_voice + voice_size * 9 + op1_rate1_packed;
    EXPECT_EQ(differences(rom1a(), after), (std::vector<size_t>{at, bank_checksum}));
    EXPECT_EQ(after[bank_checksum], bank_sum(after));
}

TEST_F(LibrarianTest, ExtractRefusesAndEscLeavesEverythingAsItWas)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    write_file("OTHER.SYX", example_patch("Brass", 1, 64));
    struct Case {
        const char* what;
        Step steps;  // after the item is chosen
        const char* told;
    };
    const Case cases[] = {
        {"Esc at the name", keys({key::esc}), nullptr},
        {"Esc at the list", typed("rom1a") + keys({key::esc}), nullptr},
        {"no such file", typed("nosuch"), "Unable to open patch file."},
        {"no patch of the template", typed("other"), "OTHER.SYX holds no patch of this template."},
        {"a name too long", typed("abcdefghijklmnop"), "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Step> steps{load_dx7(), keys({key::enter}), open("solo"),
                                librarian('E') + c.steps};
        run(then_quit(steps, c.told != nullptr));
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(3).shows(c.told));
        }
        const Shot& after = backend.shots().back();
        EXPECT_EQ(after.lines, shot(2).lines);
        EXPECT_EQ(after.patch_file_name, "SOLO.SYX");
        EXPECT_EQ(after.patch_loaded, 1);
        EXPECT_EQ(read_file("ROM1A.SYX"), rom1a());
    }
}

TEST_F(LibrarianTest, ExtractAsksAboutChangesFirst)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    run({load_dx7(), keys({key::enter}), open("solo"), typed("50"), librarian('E'), keys({'C'}),
         librarian('E'), keys({'D'}) + typed("rom1a"), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(4).shows("SOLO.SYX has changed.  Save it?"));
    EXPECT_EQ(shot(5).lines, shot(3).lines);  // Cancel: nothing more
    EXPECT_EQ(shot(5).patch_changed, 1);
    EXPECT_TRUE(shot(8).shows("BRASS   1"));
    EXPECT_EQ(shot(8).patch_changed, 0);
    EXPECT_EQ(read_file("SOLO.SYX"), dx7_voice("SOLO"));
}

TEST_F(LibrarianTest, MergePutsThePatchIntoTheChosenSlotOnly)
{
    const std::vector<std::string> names = voice_names(rom1a());
    write_file("MERGED.SYX", dx7_voice("MERGED"));
    struct Case {
        const char* what;
        Step answer;  // to the replace question
        bool merged;
    };
    const Case cases[] = {
        {"Replace", keys({'R'}), true},
        {"Cancel", keys({'C'}), false},
        {"Esc", keys({key::esc}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("ROM1A.SYX", rom1a());
        run({load_dx7(), keys({key::enter}), open("merged"), librarian('M'), typed("rom1a"),
             pick(4), c.answer, quit()});
        EXPECT_TRUE(shot(3).shows("Merge into library [.SYX]:"));
        EXPECT_TRUE(shot(4).shows(slot_line(5, names[4])));
        EXPECT_TRUE(shot(5).shows("Replace slot 5 (STRINGS 2) of ROM1A.SYX?"));
        EXPECT_TRUE(shot(5).shows("Replace    Cancel"));
        // The patch on the screen and the file F10 writes stay as they were.
        EXPECT_EQ(shot(6).lines, shot(2).lines);
        EXPECT_EQ(shot(6).patch_file_name, "MERGED.SYX");

        const std::vector<uint8_t> after = read_file("ROM1A.SYX");
        ASSERT_EQ(after.size(), bank_size);
        if (!c.merged) {
            EXPECT_EQ(after, rom1a());
            continue;
        }
        const size_t slot = first_voice + voice_size * 4;
        for (size_t at : differences(rom1a(), after))
            EXPECT_TRUE((at >= slot && at < slot + voice_size) || at == bank_checksum) << at;
        EXPECT_EQ(std::string(after.begin() + static_cast<long>(slot + 118),
                              after.begin() + static_cast<long>(slot + 128)),
                  "MERGED    ");
        EXPECT_EQ(after[bank_checksum], bank_sum(after));
        EXPECT_EQ(dx7.voice(after, 4), dx7_voice("MERGED"));
        EXPECT_EQ(dx7.voice(after, 5), dx7.voice(rom1a(), 5));
    }
}

TEST_F(LibrarianTest, MergeRefusesAndEscLeavesTheLibraryAsItWas)
{
    write_file("MERGED.SYX", dx7_voice("MERGED"));
    write_file("OTHER.SYX", example_patch("Brass", 1, 64));
    struct Case {
        const char* what;
        Step steps;
        const char* told;
    };
    const Case cases[] = {
        {"Esc at the name", keys({key::esc}), nullptr},
        {"Esc at the list", typed("rom1a") + keys({key::esc}), nullptr},
        {"no such file", typed("nosuch"), "Unable to open patch file."},
        {"no patch of the template", typed("other"), "OTHER.SYX holds no patch of this template."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Step> steps{load_dx7(), keys({key::enter}), open("merged"),
                                librarian('M') + c.steps};
        run(then_quit(steps, c.told != nullptr));
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(3).shows(c.told));
        }
        EXPECT_EQ(backend.shots().back().lines, shot(2).lines);
        EXPECT_EQ(read_file("ROM1A.SYX"), rom1a());
        EXPECT_EQ(read_file("OTHER.SYX"), example_patch("Brass", 1, 64));
    }
}

TEST_F(LibrarianTest, CreateFillsEverySlotWithThePatchOnTheScreen)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    run({load_dx7(), keys({key::enter}), open("solo"), librarian('C'), typed("newlib"), quit()});
    EXPECT_TRUE(shot(3).shows("Create library [.SYX]:"));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
    EXPECT_EQ(shot(4).patch_file_name, "SOLO.SYX");

    const std::vector<uint8_t> lib = read_file("NEWLIB.SYX");
    ASSERT_EQ(lib.size(), bank_size);
    EXPECT_EQ(std::vector<uint8_t>(lib.begin(), lib.begin() + 6),
              (std::vector<uint8_t>{0xF0, 0x43, 0x00, 0x09, 0x20, 0x00}));
    EXPECT_EQ(lib[bank_checksum], bank_sum(lib));
    EXPECT_EQ(lib.back(), 0xF7);
    EXPECT_EQ(voice_names(lib), std::vector<std::string>(32, "SOLO      "));
    ASSERT_EQ(dx7.slots(lib), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(dx7.voice(lib, k), dx7_voice("SOLO")) << k;
}

TEST_F(LibrarianTest, CreateAsksBeforeReplacingAFile)
{
    write_file("SOLO.SYX", dx7_voice("SOLO"));
    struct Case {
        const char* what;
        Step answer;
        bool written;
    };
    const Case cases[] = {
        {"Overwrite", keys({'O'}), true},
        {"Cancel", keys({'C'}), false},
        {"Esc", keys({key::esc}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("ROM1A.SYX", rom1a());
        run({load_dx7(), keys({key::enter}), open("solo"), librarian('C'), typed("rom1a"), c.answer,
             quit()});
        EXPECT_TRUE(shot(4).shows("ROM1A.SYX already exists.  Overwrite?"));
        const std::vector<uint8_t> after = read_file("ROM1A.SYX");
        if (c.written) {
            EXPECT_EQ(voice_names(after), std::vector<std::string>(32, "SOLO      "));
        } else {
            EXPECT_EQ(after, rom1a());
        }
    }
    // Esc at the name writes nothing.
    run({load_dx7(), keys({key::enter}), librarian('C'), keys({key::esc}), quit()});
    EXPECT_EQ(shot(3).lines, shot(1).lines);
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"DX7.TEM", "ROM1A.SYX", "SOLO.SYX", "example.tem"}));
}

TEST_F(LibrarianTest, ATemplateWithoutANameFieldListsSlotNumbers)
{
    // A DW-8000 bank: 64 program dumps of 57 bytes, each followed by its 7-byte write request.
    // Programs have no name, so the list shows numbers alone; the edited program goes back
    // into its dump, and every write request stays as it was.
    dir.write("DW8000.TEM", kelvo_test::shipped_template_text("DW8000.TEM"));
    const std::vector<uint8_t> bank =
        file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" / "korg_dw8000_bank_a.syx");
    ASSERT_EQ(bank.size(), 4096u);
    write_file("DWBANK.SYX", bank);
    // Oscillator 1's octave, the field the cursor starts on, is the dump's byte 5 (0 to 2).
    const size_t at = 64 * 4 + 5;
    ASSERT_LE(bank[at], 2);
    const int octave = (bank[at] + 1) % 3;
    run({keys({key::f7}) + typed("dw8000"), keys({key::enter}), open("dwbank"), pick(4),
         typed(std::to_string(octave)), keys({key::f10}), discard_and_quit()});
    const Shot& list = shot(2);
    EXPECT_TRUE(list.shows("DWBANK.SYX"));
    // Each row of the box holds a number and blanks alone, between the frame's two lines.
    const int title = list.row_of("DWBANK.SYX");
    ASSERT_GE(title, 0);
    const std::string frame = "\u2551";
    for (int k = 1; k <= 18; ++k) {
        const std::string& row = list.lines[static_cast<size_t>(title + k)];
        const size_t left = row.find(frame);
        const size_t right = row.find(frame, left + frame.size());
        ASSERT_NE(right, std::string::npos) << row;
        std::string inside = row.substr(left + frame.size(), right - left - frame.size());
        EXPECT_EQ(inside.find_first_not_of(' '), inside.find(std::to_string(k))) << row;
        EXPECT_EQ(inside.find_last_not_of(' '),
                  inside.find(std::to_string(k)) + std::to_string(k).size() - 1)
            << row;
    }
    EXPECT_TRUE(shot(3).lines[0].ends_with("File: DWBANK.SYX slot 5"));
    const std::vector<uint8_t> after = read_file("DWBANK.SYX");
    ASSERT_EQ(after.size(), bank.size());
    EXPECT_EQ(after[at], octave);
    EXPECT_EQ(differences(bank, after), (std::vector<size_t>{at}));
}

TEST_F(LibrarianTest, AWrongChecksumInTheFileIsToldAndF10MakesItRight)
{
    // The bank's checksum, and in a run of singles the second single's, spoiled. F10 puts the
    // checksum of what it writes right, and only that: the first voice written back leaves the
    // second one's wrong checksum as it was.
    std::vector<uint8_t> bank = rom1a();
    bank[bank_checksum] = static_cast<uint8_t>((bank[bank_checksum] + 1) & 0x7F);
    const std::vector<uint8_t> good = joined({dx7_voice("ONE"), dx7_voice("TWO")});
    std::vector<uint8_t> two = good;
    two[163 + 161] = static_cast<uint8_t>((two[163 + 161] + 1) & 0x7F);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Step choose;
        const char* told;
        std::vector<uint8_t> saved;
    };
    const Case cases[] = {
        {"the bank's", bank, pick(2),
         "The bank's checksum is wrong; F10 into its slot makes it right.", rom1a()},
        {"the second single's", two, pick(1),
         "The patch's checksum is wrong; saving or sending it makes it right.", good},
        {"the first single's is right", two, pick(0), nullptr, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("SPOILT.SYX", c.bytes);
        run({load_dx7(), keys({key::enter}), open("spoilt"), c.choose, keys({key::f10}), quit()});
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(3).shows(c.told));
        } else {
            EXPECT_FALSE(shot(3).shows("checksum"));
        }
        EXPECT_EQ(read_file("SPOILT.SYX"), c.saved);
    }
}

TEST_F(LibrarianTest, F10ToASlotThatIsGoneWritesNothing)
{
    // The command interpreter (Shift-F3) replaces the library with two voices behind the
    // editor's back; slot 21 is then gone.
    const std::vector<uint8_t> two = joined({dx7_voice("ONE"), dx7_voice("TWO")});
    write_file("TWO.SYX", two);
    dir.write("swap.sh", std::string("#!/bin/sh\ncp TWO.SYX ROM1A.SYX\n"));
    std::filesystem::permissions(dir.file("swap.sh"), std::filesystem::perms::owner_all);
    setenv("COMSPEC", dir.file("swap.sh").c_str(), 1);
    run({load_dx7(), keys({key::enter}), open("rom1a"), pick(20), keys({key::shift_f3}),
         keys({'x'}), keys({key::f10}), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(6).shows("ROM1A.SYX no longer holds slot 21."));
    EXPECT_EQ(read_file("ROM1A.SYX"), two);
}

}  // namespace
}  // namespace shell_test
