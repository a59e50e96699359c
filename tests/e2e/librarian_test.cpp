// The Librarian menu through the real program in a terminal: a voice taken out of a DX7 bank,
// edited and written back into its slot, and a new library made of the voice on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

using LibrarianTest = EditorTest;

std::vector<unsigned char> rom1a()
{
    return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" /
                      "yamaha_dx7_rom1a_bank.syx");
}

// Opens the Librarian menu from the bar and chooses the item with hot key `item`.
void choose_librarian_item(const Terminal& term, const std::string& item)
{
    term.keys("Escape");
    ASSERT_TRUE(term.shows("Template")) << term.screen();
    term.keys("Right Right");
    ASSERT_TRUE(term.shows("Extract...")) << term.screen();
    term.type(item);
}

TEST_F(LibrarianTest, ExtractEditAndSaveBackIntoTheSlot)
{
    const std::vector<unsigned char> bank = rom1a();
    ASSERT_EQ(bank.size(), 4104u);
    write_file("ROM1A.SYX", bank);
    load_template("dx7", "DX7.TEM");

    choose_librarian_item(term, "E");
    answer_prompt("Extract from library [.SYX]:", "rom1a");
    ASSERT_TRUE(term.shows(" 1  BRASS   1")) << term.screen();
    EXPECT_TRUE(term.shows("18  PIPES   1")) << term.screen();
    term.keys("Down Down Down Enter");
    ASSERT_TRUE(term.shows("File: ROM1A.SYX slot 4")) << term.screen();
    EXPECT_TRUE(term.shows("STRINGS 1")) << term.screen();
    EXPECT_TRUE(term.stops_showing("BRASS   1")) << term.screen();

    // Operator 1's first EG rate, the field the cursor starts on: byte 85 of the packed voice.
    term.type("50");
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(2, 16, "[50]")) << term.screen();
    term.keys("F10");
    const size_t at = 6 + 128 * 3 + 85;
    std::vector<unsigned char> expected = bank;
    expected[at] = 50;
    int sum = 0;
    for (size_t i = 6; i < 4102; ++i)
        sum += expected[i];
    expected[4102] = static_cast<unsigned char>(-sum & 0x7F);
    EXPECT_TRUE(term.wait_for([&] { return file_bytes(file("ROM1A.SYX")) == expected; }))
        << term.screen();
}

TEST_F(LibrarianTest, CreateAsksBeforeReplacingAndWritesABankOfTheVoice)
{
    write_file("ROM1A.SYX", rom1a());
    load_template("dx7", "DX7.TEM");
    // The template's empty voice is the patch on the screen; a new library of it first.
    choose_librarian_item(term, "C");
    answer_prompt("Create library [.SYX]:", "fresh");
    ASSERT_TRUE(file_has_size("FRESH.SYX", 4104)) << term.screen();

    choose_librarian_item(term, "C");
    answer_prompt("Create library [.SYX]:", "rom1a");
    ASSERT_TRUE(term.shows("ROM1A.SYX already exists.  Overwrite?")) << term.screen();
    term.type("C");
    ASSERT_TRUE(term.stops_showing("already exists")) << term.screen();
    EXPECT_EQ(file_bytes(file("ROM1A.SYX")), rom1a());

    choose_librarian_item(term, "C");
    answer_prompt("Create library [.SYX]:", "rom1a");
    ASSERT_TRUE(term.shows("ROM1A.SYX already exists.  Overwrite?")) << term.screen();
    term.type("O");
    EXPECT_TRUE(term.wait_for([&] {
        return file_bytes(file("ROM1A.SYX")) == file_bytes(file("FRESH.SYX"));
    })) << term.screen();
}

// The built-in instrument's bank through the card on the real clock: the window tells the
// bytes as they come, and the library holds the bank once a key closes it.
TEST_F(LibrarianTest, ImportShowsItsProgressAndKeepsTheBank)
{
    load_template("dx7", "DX7.TEM");
    choose_librarian_item(term, "I");
    answer_prompt("Import into library [.SYX]:", "imported");
    answer_prompt("MIDI channel (1-16)", "1");
    ASSERT_TRUE(term.shows("of 4104 bytes")) << term.screen();
    ASSERT_TRUE(term.shows("32 slots received into IMPORTED.SYX.")) << term.screen();
    EXPECT_TRUE(term.shows("4104 of 4104 bytes")) << term.screen();
    ASSERT_TRUE(file_has_size("IMPORTED.SYX", 4104)) << term.screen();
    const std::vector<unsigned char> bank = file_bytes(file("IMPORTED.SYX"));
    EXPECT_EQ(std::vector<unsigned char>(bank.begin(), bank.begin() + 6),
              (std::vector<unsigned char>{0xF0, 0x43, 0x00, 0x09, 0x20, 0x00}));
    EXPECT_EQ(bank.back(), 0xF7);
    term.keys("Enter");
    EXPECT_TRUE(term.stops_showing("Press any key to continue.")) << term.screen();
}

}  // namespace
