// Typing values: what each key sequence stores, shows and refuses.
#include "screen/entry.h"
#include "screen_test.h"
#include "tests/support/case_names.h"

namespace {

// Each row of the table pairs a field shape with a key sequence and the outcome it should leave,
// and one parameterized test runs the rows. make() builds field 1, the screen is painted, the keys
// after the first are queued, and the first goes to kE_key_press, which reads the others within
// that same call. The queue must therefore be filled before the call. Two further tests look at
// the echo while an entry is still waiting for a key and at the limit on a wide text field.
enum Shape { width3, range4, table3, empty_table, width5, text8, letter_b, width0, both_checks };

// One field of the given shape at (5, 10), holding `old` (number) or "old" (text).
void make(TestTemplate& tt, Shape shape, int old)
{
    switch (shape) {
    case width3: tt.field(5, 10, 3, 'D', old); break;
    case range4: tt.range(tt.field(5, 10, 4, 'D', old), 0, 127); break;
    case table3:
        tt.table(tt.field(5, 10, 3, 'D', old), {{"Off", 0}, {"On", 1}, {"Max", 99}});
        break;
    // A table without entries still sets the field's table pointer, so this differs from width3,
    // which has none and takes any number.
    case empty_table: tt.table(tt.field(5, 10, 3, 'D', old), {}); break;
    case width5: tt.field(5, 10, 5, 'D', old); break;
    case text8: tt.text(tt.field(5, 10, 8, 'A'), "old"); break;
    case letter_b: tt.field(5, 10, 3, 'B', old); break;
    case width0: tt.field(5, 10, 0, 'D', old); break;
    // The starting value 64 fails both checks too; it stays because only a typed value is checked.
    // A typed 7 rings one bell for each check.
    case both_checks: {
        int n = tt.field(5, 10, 3, 'D', old);
        tt.range(n, 0, 1);
        tt.table(n, {{"Off", 0}, {"On", 1}});
        break;
    }
    }
}

struct Case {
    const char* name;
    Shape shape;
    std::vector<int> keys;  // the first goes to the dispatcher, the rest are read by the entry
    int fnum;               // value afterwards (number fields)
    // nullptr marks a number row and makes the test compare fnum instead.
    const char* falp;       // value afterwards (text fields)
    // Its length sets how many cells are compared, so "-31073" also checks the cell past a field
    // of width 5.
    const char* shown;      // the field's cells afterwards
    int bells;
    int changed;
};

// A sequence without 13 or 27 ends by filling the field: '-', '1', '2' completes width 3. Values
// are kept in 16 bits, so 99999 becomes 99999 - 131072 = -31073. Text accepted with Enter is
// padded with blanks to the field's width, while Esc leaves "old" unpadded.
const Case cases[] = {
    {"7 Enter", width3, {'7', 13}, 7, nullptr, "  7", 0, 1},
    {"-12 fills the field", width3, {'-', '1', '2'}, -12, nullptr, "-12", 0, 1},
    {"- only first", width3, {'1', '-', '2', '3'}, 123, nullptr, "123", 1, 1},
    {"no range takes any", width3, {'-', '5', 13}, -5, nullptr, " -5", 0, 1},
    {"200 out of range", range4, {'2', '0', '0', 13}, 64, nullptr, "  64", 1, 0},
    {"127 in range", range4, {'1', '2', '7', 13}, 127, nullptr, " 127", 0, 1},
    {"not in the table", table3, {'5', 13}, 64, nullptr, " 64", 1, 0},
    {"in the table", table3, {'9', '9', 13}, 99, nullptr, " 99", 0, 1},
    {"an empty table takes nothing", empty_table, {'0', 13}, 64, nullptr, " 64", 1, 0},
    {"both checks fail", both_checks, {'7', 13}, 64, nullptr, " 64", 2, 0},
    {"99999 wraps", width5, {'9', '9', '9', '9', '9'}, -31073, nullptr, "-31073", 0, 1},
    {"ab Enter", text8, {'a', 'b', 13}, 0, "ab      ", "ab      ", 0, 1},
    {"text full", text8, {'1', '2', '3', '4', '5', '6', '7', '8'}, 0, "12345678", "12345678", 0, 1},
    {"text takes 127 and blanks", text8, {' ', 127, 13}, 0, " \x7f      ", " \x7f      ", 0, 1},
    {"text refuses Backspace", text8, {'x', 8, 13}, 0, "x       ", "x       ", 1, 1},
    {"Esc keeps", text8, {'x', 'y', 27}, 0, "old", "old", 0, 0},
    {"Esc keeps a number", width3, {'4', 27}, 64, nullptr, " 64", 0, 0},
    {"Enter alone", width3, {13}, 64, nullptr, " 64", 1, 0},
    {"Backspace alone", width3, {8}, 64, nullptr, " 64", 1, 0},
    {"Backspace alone, text", text8, {8}, 0, "old", "old", 1, 0},
    {"click during entry", width3, {'1', 254, '2', 13}, 12, nullptr, " 12", 1, 1},
    {"arrow during entry", width3, {'1', key::down, 13}, 1, nullptr, "  1", 1, 1},
    {"letter in a number", width3, {'1', 'x', 13}, 1, nullptr, "  1", 1, 1},
    {"other letters are numbers", letter_b, {'5', 13}, 5, nullptr, "  5", 0, 1},
    {"other letters refuse text", letter_b, {'a'}, 64, nullptr, " 64", 1, 0},
    {"width 0 takes one digit", width0, {'7'}, 7, nullptr, "7", 0, 1},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EntryTest : public ScreenTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EntryTest, KeysGiveValueScreenAndBells)
{
    const Case& c = GetParam();
    make(tt, c.shape, 64);
    template_struct* t = paint();
    for (size_t i = 1; i < c.keys.size(); ++i)
        backend.push_key(c.keys[i]);

    kE_key_press(t, c.keys[0]);

    EXPECT_EQ(backend.pending(), 0u) << "keys left unread";
    const screen_field_struct& f = tt.at(1);
    if (c.falp != nullptr)
        EXPECT_STREQ(f.falp, c.falp);
    else
        EXPECT_EQ(f.fnum, c.fnum);
    EXPECT_EQ(cells(5, 10, static_cast<int>(std::strlen(c.shown))), c.shown);
    EXPECT_EQ(attr_at(5, 10), TestTemplate::colour.v_input_selected);
    EXPECT_EQ(backend.bells(), c.bells);
    EXPECT_EQ(t->patch_changed, c.changed);
    EXPECT_EQ(cursor(), std::make_pair(5, 10));
}

INSTANTIATE_TEST_SUITE_P(Sequences, EntryTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and the row names contain blanks and signs.
                             return kelvo_test::case_name(param_info.param.name);
                         });

// The field is blanked when typing begins and shows each character as it is typed.
TEST_F(ScreenTest, TypingEchoesIntoTheBlankedField)
{
    tt.field(5, 10, 4, 'D', 1234);
    template_struct* t = paint();
    std::string seen;
    backend.set_on_idle([&] {
        // The hook can run again before the entry ends; this keeps it to one snapshot and one Esc.
        if (!seen.empty())
            return;
        for (int col = 9; col < 15; ++col)
            seen += static_cast<char>(backend.ch(5, col));
        // Esc ends the entry that waits inside kE_key_press and brings back 1234, which the last
        // check relies on.
        backend.push_key(27);
    });
    kE_key_press(t, '5');
    EXPECT_EQ(seen, "[5   ]");
    EXPECT_EQ(cells(5, 9, 6), "[1234]");
}

TEST_F(ScreenTest, ATextFieldWiderThanTwentyTakesTwenty)
{
    int n = tt.field(5, 10, 25, 'A');
    tt.field(6, 10, 3);
    template_struct* t = paint();
    const std::string typed(20, 'x');
    for (size_t i = 1; i < typed.size(); ++i)
        backend.push_key(typed[i]);
    kE_key_press(t, typed[0]);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_EQ(std::string(tt.at(n).falp), typed);
    // The field covers columns 10 to 34 and the typed text ends at 29, so five blanks remain
    // before the bracket at 35.
    EXPECT_EQ(cells(5, 30, 6), "     ]");
}

}  // namespace
