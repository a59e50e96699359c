/*
 * Turns the text of a note list into notes with absolute on and off times in microseconds. The
 * text is cut at commas, each word at its colon, and the name part at plus signs, with a running
 * clock that moves on by each word's length. The first word that does not parse ends the work with
 * an error quoting the offending text.
 */
#include "cli/note_list.h"

#include <cctype>
#include <sstream>

namespace cli {

namespace {

constexpr uint64_t whole_note_us = 2'000'000;  // four beats at 120 a minute
constexpr int most_notes = 10'000;
constexpr uint64_t longest_us = 3600ull * 1'000'000;  // an hour of playing at most

// getline yields no part after a final separator, so an empty one is added: "C4:1/4," gives two
// words, and the empty second one is then refused for want of a colon. Empty text gives no parts
// at all.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

bool small_number(const std::string& s, int& n)
{
    // Four digits at most keep n within 9999, so neither the sum here nor the products made from
    // it overflow.
    if (s.empty() || s.size() > 4)
        return false;
    n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

// "C4" -> 60, "F#3" -> 54, "Bb-1" -> 10; false for anything else or a key outside 0-127.
bool note_key(const std::string& name, int& key)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty())
        return false;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    int k = semitones[letter - 'A'];
    size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        k += name[i] == '#' ? 1 : -1;
        ++i;
    }
    bool below = i < name.size() && name[i] == '-';
    if (below)
        ++i;
    int octave = 0;
    if (!small_number(name.substr(i), octave) || octave > 9 || (below && octave != 1))
        return false;
    // Octave -1 starts at key 0, so F#3 is 5 + 1 + 12 * 4 = 54. A flat can cross the octave: Cb4
    // is 59, the same key as B3.
    key = k + 12 * ((below ? -octave : octave) + 1);
    return key >= 0 && key <= 127;
}

bool length_us(const std::string& text, uint64_t& us)
{
    std::vector<std::string> parts = split(text, '/');
    int top = 0;
    int bottom = 1;
    if (parts.empty() || parts.size() > 2 || !small_number(parts[0], top) ||
        (parts.size() == 2 && !small_number(parts[1], bottom)) || top == 0 || bottom == 0)
        return false;
    us = whole_note_us * static_cast<uint64_t>(top) / static_cast<uint64_t>(bottom);
    return us > 0;
}

}  // namespace

// On failure notes may still hold those read before the bad word.
bool parse_note_list(const std::string& text, std::vector<TimedNote>& notes, std::string& error)
{
    notes.clear();
    uint64_t at = 0;
    for (const std::string& word : split(text, ',')) {
        size_t colon = word.find(':');
        uint64_t length = 0;
        if (colon == std::string::npos || !length_us(word.substr(colon + 1), length)) {
            error = "\"" + word + "\" is no NOTE:LENGTH (a length is 1/4, 3/8, 1, ...)";
            return false;
        }
        std::string names = word.substr(0, colon);
        if (names != "r" && names != "R") {
            for (const std::string& name : split(names, '+')) {
                int key = 0;
                if (!note_key(name, key)) {
                    error = "\"" + name + "\" is no note from C-1 to G9 (C4 is middle C)";
                    return false;
                }
                // Notes of a chord share the same start, as the clock moves only after the whole
                // word. A 1/4 at 0 lasts 500000 and is released at 468750.
                notes.push_back({at, at + length - length / 16, static_cast<uint8_t>(key)});
            }
        }
        at += length;
        // Checked after every word, so a long list stops early; rests count towards the hour.
        if (notes.size() > static_cast<size_t>(most_notes) || at > longest_us) {
            error = "the notes are more than the " + std::to_string(most_notes) +
                    " notes or the hour that play takes";
            return false;
        }
    }
    if (notes.empty()) {
        error = "the notes hold no note";
        return false;
    }
    return true;
}

}  // namespace cli
