// The labels are read off the screen as the editor paints it: literals first, fields over
// them, each cell holding what the user sees there. Every question about a field then looks at
// a few cells of one 25 x 80 screen, however many fields and literals the template has.
#include "cli/field_labels.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "cli/session.h"

namespace cli {

namespace {

constexpr int rows = 25, cols = 80;

struct cell {
    int literal = 0;  // the literal whose character stands here, 0 for none
    char ch = ' ';
    int field = 0;  // the field painted here, 0 for none
};

struct screen_cells {
    cell at[rows][cols];
};

bool defined(const template_struct& t, int n) { return t.fsa != nullptr && t.fsa[n].fr != 0; }

bool on_screen(int row, int col) { return row >= 0 && row < rows && col >= 0 && col < cols; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string text_of(const literal_struct& lit)
{
    return std::string(lit.lt, strnlen(lit.lt, sizeof lit.lt));
}

// A literal of rules or punctuation alone ("|") labels nothing.
bool has_word(const std::string& s)
{
    for (unsigned char c : s)
        if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80)
            return true;
    return false;
}

std::string trimmed(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && blank(s[first]))
        ++first;
    while (last > first && blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// The last part of a literal that holds several labels apart by two blanks or more.
std::string last_part(const std::string& s)
{
    const std::string t = trimmed(s);
    const size_t gap = t.rfind("  ");
    return gap == std::string::npos ? t : trimmed(t.substr(gap));
}

void paint(const template_struct& t, screen_cells& s)
{
    for (int l = 1; t.lsa != nullptr && l <= t.lcnt; ++l) {
        const literal_struct& lit = t.lsa[l];
        const std::string text = text_of(lit);
        for (size_t i = 0; i < text.size(); ++i) {
            const int col = lit.lc + static_cast<int>(i);
            if (on_screen(lit.lr, col))
                s.at[lit.lr][col] = cell{l, text[i], 0};
        }
    }
    for (int n = 1; n <= t.fcnt; ++n) {
        if (!defined(t, n))
            continue;
        const screen_field_struct& f = t.fsa[n];
        for (int col = f.fc; col < f.fc + f.fl; ++col)
            if (on_screen(f.fr, col))
                s.at[f.fr][col] = cell{0, ' ', n};
    }
}

bool literal_char(const screen_cells& s, int row, int col)
{
    return on_screen(row, col) && s.at[row][col].literal != 0 && !blank(s.at[row][col].ch);
}

// The nearest literal left of the field on its row, fields between them or not; 0 for none.
int row_literal(const template_struct& t, const screen_cells& s, const screen_field_struct& f)
{
    if (!on_screen(f.fr, 0))
        return 0;
    for (int col = std::min<int>(f.fc, cols) - 1; col >= 0; --col) {
        const int l = s.at[f.fr][col].literal;
        if (literal_char(s, f.fr, col) && has_word(text_of(t.lsa[l])))
            return l;
    }
    return 0;
}

std::string row_label(const template_struct& t, const screen_cells& s, const screen_field_struct& f)
{
    const int l = row_literal(t, s, f);
    return l == 0 ? std::string() : last_part(text_of(t.lsa[l]));
}

// The word of the screen's row at `col` and its columns.
std::string word_at(const screen_cells& s, int row, int col, int& from, int& to)
{
    from = to = col;
    while (literal_char(s, row, from - 1))
        --from;
    while (literal_char(s, row, to + 1))
        ++to;
    std::string word;
    for (int c = from; c <= to; ++c)
        word += s.at[row][c].ch;
    return word;
}

// The heading of the field's column: up through the rows of fields in its columns to the
// first literal there.
std::string column_heading(const screen_cells& s, const screen_field_struct& f)
{
    const int first = std::max<int>(f.fc, 0),
              last = std::min(f.fc + std::max<int>(f.fl, 1), cols) - 1;
    for (int row = f.fr - 1; row >= 1; --row) {
        bool field_above = false;
        for (int col = first; col <= last; ++col) {
            if (literal_char(s, row, col)) {
                int from = 0, to = 0;
                const std::string word = word_at(s, row, col, from, to);
                // A heading stands over its column; a word that reaches past the field's
                // brackets is the title of something wider.
                return from >= first - 1 && to <= last + 1 && has_word(word) ? word : std::string();
            }
            field_above = field_above || s.at[row][col].field != 0;
        }
        if (!field_above)
            return std::string();
    }
    return std::string();
}

// Whether a literal labels a field: one stands after it on its row before the next literal.
bool labels_a_field(const template_struct& t, const screen_cells& s, int l)
{
    const literal_struct& lit = t.lsa[l];
    for (int col = lit.lc + static_cast<int>(text_of(lit).size()); on_screen(lit.lr, col); ++col) {
        const cell& c = s.at[lit.lr][col];
        if (c.field != 0)
            return true;
        if (literal_char(s, lit.lr, col) && c.literal != l && has_word(text_of(t.lsa[c.literal])))
            return false;
    }
    return false;
}

// The heading of the block a field's label stands in: up from the label's row, the first
// literal that starts at the label's column or up to 3 columns left of it and labels no
// field itself ("Filter (TVF)" over "Keyfollow").
std::string block_heading(const template_struct& t, const screen_cells& s,
                          const screen_field_struct& f)
{
    const int label = row_literal(t, s, f);
    if (label == 0)
        return std::string();
    const int col = t.lsa[label].lc;
    for (int row = f.fr - 1; row >= 1; --row) {
        for (int c = std::max(col - 3, 0); c <= col && c < cols; ++c) {
            const int l = s.at[row][c].literal;
            if (l == 0 || t.lsa[l].lc != c || t.lsa[l].lr != row || !has_word(text_of(t.lsa[l])))
                continue;
            if (!labels_a_field(t, s, l))
                return trimmed(text_of(t.lsa[l]));
        }
    }
    return std::string();
}

}  // namespace

std::string label_key(const std::string& label)
{
    std::string key;
    for (char c : trimmed(label)) {
        if (blank(c) && !key.empty() && key.back() == ' ')
            continue;
        key += blank(c) ? ' ' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::vector<field_label> field_labels(const template_struct& t)
{
    static screen_cells s;
    s = screen_cells{};
    paint(t, s);
    std::vector<field_label> labels(static_cast<size_t>(std::max<int>(t.fcnt, 0)) + 1);
    std::map<std::string, int> uses;
    for (int n = 1; n <= t.fcnt; ++n)
        if (defined(t, n)) {
            labels[static_cast<size_t>(n)].row = row_label(t, s, t.fsa[n]);
            uses[label_key(labels[static_cast<size_t>(n)].row)]++;
        }
    for (int n = 1; n <= t.fcnt; ++n) {
        field_label& label = labels[static_cast<size_t>(n)];
        label.text = label.row;
        label.from_screen = !label.text.empty();
        if (label.from_screen && uses[label_key(label.text)] > 1) {
            const std::string heading = column_heading(s, t.fsa[n]);
            if (!heading.empty())
                label.text += " " + heading;
        }
    }
    // Labels that are still the same in several blocks of the screen take their block's
    // heading.
    std::map<std::string, int> again;
    for (const field_label& label : labels)
        if (label.from_screen)
            again[label_key(label.text)]++;
    for (int n = 1; n <= t.fcnt; ++n) {
        field_label& label = labels[static_cast<size_t>(n)];
        if (!label.from_screen || again[label_key(label.text)] < 2)
            continue;
        const std::string heading = block_heading(t, s, t.fsa[n]);
        if (!heading.empty())
            label.text = heading + ": " + label.text;
    }
    std::map<std::string, int> named;
    for (field_label& label : labels) {
        label.text = utf8(label.text.c_str());
        label.row = utf8(label.row.c_str());
        if (label.from_screen)
            named[label_key(label.text)]++;
    }
    for (field_label& label : labels)
        label.names_it = label.from_screen && named[label_key(label.text)] == 1;
    return labels;
}

}  // namespace cli
