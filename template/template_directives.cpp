// The directive lines: colours, value lists, ranges and lengths. Each directive acts in the
// pass that needs it: lengths and list memory while sizing, everything that writes into the
// arrays or the attribute set while loading.
#include <cstring>
#include <string>
#include <string_view>

#include "template/template.h"
#include "template/template_alloc.h"
#include "template/template_bank_loader.h"
#include "template/template_loader.h"
#include "template/template_notes_loader.h"

using namespace template_module;

static char xvt[max_valid_pairs][value_size];  // the list being read
static int16_t xvv[max_valid_pairs];
static size_t xvl[max_valid_pairs];  // the names' lengths

enum class directive { video, color, valid, range, length };

struct directive_entry {
    std::string_view keyword;
    directive kind;
    int8_t video_struct::*attribute;
};

static const directive_entry directives[] = {
    {"@VIDEO", directive::video, nullptr},
    {"@COLORLIT", directive::color, &video_struct::v_literal},
    {"@COLOROUT", directive::color, &video_struct::v_output},
    {"@COLORGET", directive::color, &video_struct::v_input},
    {"@COLORACT", directive::color, &video_struct::v_input_selected},
    {"@COLORMES", directive::color, &video_struct::v_message},
    {"@COLORKEY", directive::color, &video_struct::v_command_keys},
    {"@COLORCUR", directive::color, &video_struct::v_cursor},
    {"@VALID", directive::valid, nullptr},
    {"@RANGE", directive::range, nullptr},
    {"@LENGTH", directive::length, nullptr},
};

static int16_t first_number()
{
    int16_t value;
    parse_number(temdata, &value);
    return value;
}

static void processvideo(template_struct& tp, int tempmode)
{
    if (tempmode != tempmode_loading)
        return;
    video_mode = first_number();
    if (video_mode != 0 && video_mode != 1)
        video_mode = display_class != 0 ? 1 : 0;
    default_attributes(tp);
}

static void processcolor(template_struct& tp, int tempmode, int8_t video_struct::*attribute)
{
    if (tempmode != tempmode_loading)
        return;
    tp.video.*attribute = static_cast<int8_t>(first_number() & 0xFF);
}

static void processrange(template_struct& tp, int tempmode)
{
    if (tempmode != tempmode_loading)
        return;
    note(template_note::range, current_field);
    int16_t low, high;
    const char* p = parse_number(temdata, &low);
    parse_number(p, &high);
    screen_field_struct& f = tp.fsa[current_field];
    f.fmn = low;
    f.fmx = high;
}

static void processlength(template_struct& tp, int tempmode)
{
    int16_t length = first_number();
    note(template_note::length, currentdot, length);
    if (currentdot == 5) {
        tp.patch_lng = length;
        if (tempmode == tempmode_sizing && length > largest_patch_lng)
            largest_patch_lng = length;
    } else if (currentdot == 6) {
        tp.dump_req_lng = length;
    }
}

static bool only_blanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        p++;
    return *p == '\0';
}

// Reads one value and name pair at or after ptr; returns where the next pair starts, or null
// at the end of the list. A "-" right after the name's closing quote carries the list on to the
// next line of the file, which the list consumes whole.
static const char* parse_valid(const char* ptr, int16_t* value, char* text, bool* named,
                               size_t* length)
{
    const char* start = ptr;
    ptr = parse_number(ptr, value);
    const bool valued = ptr > start && ptr[-1] >= '0' && ptr[-1] <= '9';
    // The scan for a number skips every other character, a quoted name too: a name written
    // without its value before it is passed over and lost.
    const char* digits = ptr;
    while (digits > start && digits[-1] >= '0' && digits[-1] <= '9')
        digits--;
    if (std::memchr(start, '"', static_cast<size_t>(digits - start)) != nullptr)
        note(template_note::name_without_value);
    int written = 0;
    ptr = parse_string(ptr, text, value_size, named, &written);
    if (*named && written >= value_size)
        note(template_note::name_cut);
    if (!*named && valued)
        note(template_note::pair_without_name);
    *length = static_cast<size_t>(written < value_size ? written : value_size - 1);
    if (*ptr == '-')
        return read_noted_line(template_file, temdata) ? temdata : nullptr;
    if (*ptr == ',')
        return ptr;
    if (*named && !only_blanks(ptr))
        note(template_note::list_ended, static_cast<int>(ptr - temdata));
    return nullptr;
}

// Reads the pairs into the scratch tables and returns how many were kept. A pair without a
// quoted name is dropped, and pairs past the 150th are read (so a list continued over more
// lines is consumed whole in both passes) but not kept.
static int read_valid_pairs(const char* p)
{
    int xvn = 0;
    int dropped = 0;
    char spare[value_size];
    while (p != nullptr) {
        // Each name is read into its slot at once: a list is read twice in every load.
        char* name = xvn < max_valid_pairs ? xvt[xvn] : spare;
        int16_t value;
        bool named = false;
        size_t length = 0;
        p = parse_valid(p, &value, name, &named, &length);
        if (named && xvn == max_valid_pairs && dropped++ == 0)
            note(template_note::list_cut);
        if (!named || xvn == max_valid_pairs)
            continue;
        xvv[xvn] = value;
        xvl[xvn] = length;
        xvn++;
    }
    return xvn;
}

// A list is one block: the valid_struct, its xvn + 1 name pointers, its xvn values and its
// names, in that order. The struct's size is a multiple of a pointer's alignment and the
// values need less, so the parts follow each other with no padding.
static size_t list_bytes(int xvn)
{
    size_t bytes = sizeof(valid_struct) + (static_cast<size_t>(xvn) + 1) * sizeof(char*) +
                   static_cast<size_t>(xvn) * sizeof(int16_t);
    for (int i = 0; i < xvn; i++)
        bytes += xvl[i] + 1;
    return bytes;
}

static void count_list_memory(template_struct& tp, int xvn)
{
    // The count is 16-bit; a template needing more only makes the probe ask for the most it can.
    size_t total = tp.memory_needed + list_bytes(xvn);
    tp.memory_needed = static_cast<uint16_t>(total > UINT16_MAX ? UINT16_MAX : total);
}

static valid_struct* build_list(int xvn)
{
    static_assert(sizeof(valid_struct) % alignof(char*) == 0);
    static_assert(alignof(char*) >= alignof(int16_t));
    char* block = static_cast<char*>(template_alloc(list_bytes(xvn)));
    if (block == nullptr)
        return nullptr;
    valid_struct* list = reinterpret_cast<valid_struct*>(block);
    list->vt = reinterpret_cast<char**>(block + sizeof(valid_struct));
    list->vv = reinterpret_cast<int16_t*>(list->vt + xvn + 1);
    char* name = reinterpret_cast<char*>(list->vv + xvn);
    for (int i = 0; i < xvn; i++) {
        size_t size = xvl[i] + 1;
        std::memcpy(name, xvt[i], size);
        list->vt[i] = name;
        list->vv[i] = xvv[i];
        name += size;
    }
    list->vt[xvn] = nullptr;
    list->vn = static_cast<int16_t>(xvn);
    return list;
}

static void processvalid(template_struct& tp, int tempmode)
{
    int16_t xvr, xvc, xvf;
    const char* p = parse_number(temdata, &xvr);
    p = parse_number(p, &xvc);
    p = parse_number(p, &xvf);
    note(template_note::valid, current_field);
    int xvn = xvf == 0 ? read_valid_pairs(p) : 0;
    if (tempmode == tempmode_sizing) {
        if (xvf == 0)
            count_list_memory(tp, xvn);
        return;
    }
    screen_field_struct& f = tp.fsa[current_field];
    // A second @VALID for a field replaces the first; the list it owned goes back now.
    if (f.fvf == 0)
        free_valid_list(f.fv);
    f.fv = nullptr;
    // A list of no pairs is still the field's own list: the field names no value and takes
    // none typed, rather than turning into a plain number field.
    if (xvf == 0) {
        f.fv = build_list(xvn);
        if (f.fv == nullptr)
            storage_failed = true;
    }
    f.fvr = static_cast<int8_t>(xvr);
    f.fvc = static_cast<int8_t>(xvc);
    f.fvf = xvf;
}

namespace template_module {

void processat(template_struct& tp, int tempmode)
{
    const char* p = temdata;
    while (*p != '\0' && *p != ' ' && *p != '\n')
        p++;
    // The whole first word is the keyword, compared in place. One longer than nine characters
    // is none of ours: cut to nine, "@COLORLITX" would silently set the literal colour.
    const std::string_view word(temdata, static_cast<size_t>(p - temdata));
    if (word.size() > 9) {
        note(template_note::keyword_too_long);
        return;
    }
    // The bank's directives, @LENGTH among them, belong to the bank inside its sections.
    if (currentdot == bank_section || currentdot == bank_request_section) {
        const std::string keyword(word);
        if (tempmode != tempmode_loading ||
            bank_directive(tp, currentdot, keyword.c_str(), temdata, noted_line()))
            return;
    }
    for (const directive_entry& e : directives) {
        if (word != e.keyword)
            continue;
        switch (e.kind) {
        case directive::video: processvideo(tp, tempmode); break;
        case directive::color: processcolor(tp, tempmode, e.attribute); break;
        case directive::valid: processvalid(tp, tempmode); break;
        case directive::range: processrange(tp, tempmode); break;
        case directive::length: processlength(tp, tempmode); break;
        }
        return;
    }
    note(template_note::unknown_directive);
}

}  // namespace template_module
