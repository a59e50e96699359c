#include "cli/field_labels.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "cli/session.h"

namespace cli {

namespace {

bool defined(const template_struct& t, int n) { return t.fsa != nullptr && t.fsa[n].fr != 0; }

bool blank(char c) { return c == ' ' || c == '\t'; }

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

// The nearest literal ending left of the field on its row, fields between them or not; its
// position in the literals, 0 for none.
int row_literal(const template_struct& t, const screen_field_struct& f)
{
    int best = 0, best_end = -1;
    for (int l = 1; t.lsa != nullptr && l <= t.lcnt; ++l) {
        const literal_struct& lit = t.lsa[l];
        const std::string text = text_of(lit);
        const size_t last = text.find_last_not_of(" \t");
        const int end = last == std::string::npos ? -1 : lit.lc + static_cast<int>(last);
        if (lit.lr != f.fr || !has_word(text) || end >= f.fc || end <= best_end)
            continue;
        best = l;
        best_end = end;
    }
    return best;
}

std::string row_label(const template_struct& t, const screen_field_struct& f)
{
    const int l = row_literal(t, f);
    return l == 0 ? std::string() : last_part(text_of(t.lsa[l]));
}

bool field_over(const template_struct& t, int row, int first, int last)
{
    for (int n = 1; n <= t.fcnt; ++n) {
        if (!defined(t, n))
            continue;
        const screen_field_struct& g = t.fsa[n];
        if (g.fr == row && g.fc <= last && g.fc + g.fl - 1 >= first)
            return true;
    }
    return false;
}

// The word of `text` (standing from column `col`) at the first of the columns first..last that
// holds one, with its own columns; empty when none does.
std::string word_over(const std::string& text, int col, int first, int last, int& from, int& to)
{
    for (int c = first; c <= last; ++c) {
        const int i = c - col;
        if (i < 0 || i >= static_cast<int>(text.size()) || blank(text[static_cast<size_t>(i)]))
            continue;
        int a = i, b = i;
        while (a > 0 && !blank(text[static_cast<size_t>(a - 1)]))
            --a;
        while (b + 1 < static_cast<int>(text.size()) && !blank(text[static_cast<size_t>(b + 1)]))
            ++b;
        from = col + a;
        to = col + b;
        return text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a + 1));
    }
    return std::string();
}

// The heading of the field's column: up through the rows of fields in its columns to the
// first literal there.
std::string column_heading(const template_struct& t, const screen_field_struct& f)
{
    const int first = f.fc, last = f.fc + std::max<int>(f.fl, 1) - 1;
    for (int row = f.fr - 1; row >= 1; --row) {
        for (int l = 1; t.lsa != nullptr && l <= t.lcnt; ++l) {
            const literal_struct& lit = t.lsa[l];
            if (lit.lr != row)
                continue;
            int from = 0, to = 0;
            const std::string word = word_over(text_of(lit), lit.lc, first, last, from, to);
            if (word.empty())
                continue;
            // A heading stands over its column; a word that reaches past the field's brackets
            // is the title of something wider.
            return from >= first - 1 && to <= last + 1 && has_word(word) ? word : std::string();
        }
        if (!field_over(t, row, first, last))
            return std::string();
    }
    return std::string();
}

// Whether a literal labels a field: one stands after it on its row before the next literal.
bool labels_a_field(const template_struct& t, int l)
{
    const literal_struct& lit = t.lsa[l];
    const int end = lit.lc + static_cast<int>(text_of(lit).size());
    int next = 1 << 20;
    for (int k = 1; k <= t.lcnt; ++k)
        if (t.lsa[k].lr == lit.lr && t.lsa[k].lc >= end && t.lsa[k].lc < next &&
            has_word(text_of(t.lsa[k])))
            next = t.lsa[k].lc;
    for (int n = 1; n <= t.fcnt; ++n)
        if (defined(t, n) && t.fsa[n].fr == lit.lr && t.fsa[n].fc >= end && t.fsa[n].fc < next)
            return true;
    return false;
}

// The heading of the block a field's label stands in: up from the label's row, the first
// literal that starts at the label's column or up to 3 columns left of it and labels no
// field itself ("Filter (TVF)" over "Keyfollow").
std::string block_heading(const template_struct& t, const screen_field_struct& f)
{
    const int label = row_literal(t, f);
    if (label == 0)
        return std::string();
    const int col = t.lsa[label].lc;
    for (int row = f.fr - 1; row >= 1; --row) {
        for (int l = 1; l <= t.lcnt; ++l) {
            const literal_struct& lit = t.lsa[l];
            if (lit.lr != row || lit.lc > col || lit.lc < col - 3 || !has_word(text_of(lit)))
                continue;
            if (!labels_a_field(t, l))
                return trimmed(text_of(lit));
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
    std::vector<field_label> labels(static_cast<size_t>(std::max<int>(t.fcnt, 0)) + 1);
    std::map<std::string, int> uses;
    for (int n = 1; n <= t.fcnt; ++n)
        if (defined(t, n))
            uses[label_key(row_label(t, t.fsa[n]))]++;
    for (int n = 1; n <= t.fcnt; ++n) {
        if (!defined(t, n))
            continue;
        const screen_field_struct& f = t.fsa[n];
        field_label& label = labels[static_cast<size_t>(n)];
        label.text = row_label(t, f);
        if (!label.text.empty() && uses[label_key(label.text)] > 1) {
            const std::string heading = column_heading(t, f);
            if (!heading.empty())
                label.text += " " + heading;
        }
        label.from_screen = !label.text.empty();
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
        const std::string heading = block_heading(t, t.fsa[n]);
        if (!heading.empty())
            label.text = heading + ": " + label.text;
    }
    for (int n = 1; n <= t.fcnt; ++n) {
        field_label& label = labels[static_cast<size_t>(n)];
        label.text = utf8(label.text.c_str());
        if (defined(t, n))
            label.row = utf8(row_label(t, t.fsa[n]).c_str());
    }
    std::map<std::string, int> named;
    for (const field_label& label : labels)
        if (label.from_screen)
            named[label_key(label.text)]++;
    for (field_label& label : labels) {
        label.names_it = label.from_screen && named[label_key(label.text)] == 1;
    }
    return labels;
}

}  // namespace cli
