// The lines the loader ignores or cuts. Data that an author wrote and the loader drops is an
// error; what loads but not quite as written (a cut text, a blank line) is a warning.
#include "check/check_lines.h"

#include <cctype>
#include <cstring>
#include <string>

namespace check {

namespace {

// keyword_mistake compares each of these with the upper-cased line, leading dot included, so an
// entry must stay in upper case or it can never match.
const char* const keywords[] = {".LITERALS", ".FIELDS", ".MESSAGES",
                                ".FILE",     ".RECORD", ".DUMPREQ"};

// The forms of the data lines of the first five sections.
const char* const forms[] = {
    "",
    "a literal is row,column,\"text\"",
    "a field is number,row,column,type,length,message[,message2[,minimum[,maximum]]]",
    "a message is number,\"text\"",
    "the file line is length,extension",
    "a layout entry is offset,TT,length,p1[,p2[,p3[,p4]]]",
};

// The line as read, without its line end, for quoting.
std::string shown(const char* text)
{
    std::string s = text;
    // Only line ends are taken off; trailing blanks stay, so a quoted line still shows them.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    // Tabs and other control characters become '?'. The cast keeps bytes from 128 up as they are:
    // where char is signed they would be negative and so count as below 32.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    return s;
}

// Only an empty line is blank here; one that holds just spaces or tabs is not.
bool blank(const char* text) { return text[0] == '\n' || text[0] == '\0'; }

// Notes the source line of item `index`, growing the list with zeros, which stand for "no line". A
// negative index is dropped, and a second line for the same item replaces the first.
void put(std::vector<int>& lines, int index, int line)
{
    if (index < 0)
        return;
    if (lines.size() <= static_cast<size_t>(index))
        lines.resize(static_cast<size_t>(index) + 1, 0);
    lines[static_cast<size_t>(index)] = line;
}

// Why a line beginning with "." is no keyword, when it is one written wrongly; empty when it
// is none of them at all.
std::string keyword_mistake(const char* text)
{
    // The line is compared in three stages: without its line end, without trailing blanks, and in
    // upper case. For ".Fields " the last form equals ".FIELDS", so it is a keyword written
    // wrongly, and the tests below tell why.
    std::string s = text;
    const bool ended = !s.empty() && s.back() == '\n';
    if (ended)
        s.pop_back();
    std::string trimmed = s;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    std::string upper = trimmed;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* k : keywords) {
        if (upper != k)
            continue;
        // One mistake is told at a time, blanks first: ".Fields " is reported for its blank, and
        // for its case only once the blank is gone. A keyword that is right and has its line end
        // reaches the empty text below.
        if (trimmed != s)
            return say("%s has blanks after it", k);
        if (trimmed != upper)
            return say("%s must be written in upper case", k);
        if (!ended)
            return say("%s is on the last line with no line end after it", k);
    }
    return "";
}

// A recognisable misspelling is an error because a whole section's data is lost with it; any other
// "." line gets only a warning. Both close the section in the same way.
void not_a_keyword(line_notes& n, const template_notice& notice)
{
    const std::string mistake = keyword_mistake(notice.text);
    if (!mistake.empty())
        n.out->error(notice.line, say("'%s' is no section keyword: %s; it closes the section "
                                      "and the data lines after it are ignored",
                                      shown(notice.text).c_str(), mistake.c_str()));
    else
        n.out->warning(notice.line, say("'%s' is no section keyword: it closes the section "
                                        "and the data lines after it are ignored",
                                        shown(notice.text).c_str()));
    // From here on outside_section reports stray lines as errors that name this line, until
    // another "." line takes its place.
    n.section = 0;
    n.closed_by = notice.line;
}

// True when the line ends in a '-' after a closing quote (blanks between them too): it meant
// a list to go on.
bool ends_continued(const char* text)
{
    // Line `5,"Saw" - ` is trimmed to its '-', then to the quote before it, and gives true.
    // `5,"A-"` gives false, since its last character is the quote and the '-' belongs to the name.
    std::string s = text;
    auto trim = [&s] {
        while (!s.empty() &&
               (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
            s.pop_back();
    };
    trim();
    if (s.empty() || s.back() != '-')
        return false;
    s.pop_back();
    trim();
    return !s.empty() && s.back() == '"';
}

// A line of a list that ended before it: told once, with the list.
bool swallowed(line_notes& n, const template_notice& notice)
{
    if (!n.cut_list_goes_on)
        return false;
    // This line decides whether the next one is swallowed too. The first line without a '-' at its
    // end is still taken as part of the lost list, and the one after it is judged normally.
    n.cut_list_goes_on = ends_continued(notice.text);
    return true;
}

void outside_section(line_notes& n, const template_notice& notice)
{
    // This must come first: it also moves the continuation flag on, which has to happen for blank
    // and continued lines as well.
    if (swallowed(n, notice))
        return;
    if (notice.continued)
        return;  // told with the line it belongs to
    if (blank(notice.text))
        n.out->warning(notice.line, "blank line: ignored (a comment line begins with ';')");
    else if (n.closed_by == 0)
        n.out->warning(notice.line,
                       "text before the first section keyword is ignored (a "
                       "comment line begins with ';' or a blank)");
    else
        n.out->error(notice.line, say("ignored: no section is open since line %d", n.closed_by));
}

// notice.index is the position in the text where the list stopped, and the rest of the line from
// there picks the message. A further double quote in it means a name held one, as in `"12" Saw"`;
// otherwise a wrong character followed the closing quote.
void list_ended(line_notes& n, const template_notice& notice)
{
    const int at = notice.index;
    // A position outside the text leaves the rest empty, which leads to the second message.
    const bool inside = at >= 0 && static_cast<size_t>(at) < std::strlen(notice.text);
    const std::string rest = inside ? shown(notice.text + at) : "";
    if (rest.find('"') != std::string::npos)
        n.out->error(notice.line,
                     "@VALID: a name cannot hold a double quote: the name ends at "
                     "the second quote, and the list with it; the rest of the "
                     "line and the lines meant to go on with it are no part of "
                     "the list");
    else
        n.out->error(notice.line, say("@VALID: the list ends at '%s' after a name: a ',' or a '-' "
                                      "must follow a name's closing quote directly; the rest "
                                      "of the line is not read",
                                      rest.c_str()));
    // take_notice has cleared this flag just before, so what is set here speaks of this list
    // alone. It makes swallowed() pass over the following lines without a finding of their own.
    n.cut_list_goes_on = ends_continued(notice.text);
}

void no_match(line_notes& n, const template_notice& notice)
{
    if (swallowed(n, notice))
        return;
    // A blank line is no field line that was meant: a list after it is for the field above.
    if (blank(notice.text)) {
        if (!notice.continued)
            n.out->warning(notice.line, "blank line: ignored (a comment line begins with ';')");
        return;
    }
    // This stands before the test for a continued line, so that even a line that is not reported
    // itself makes a following @VALID or @RANGE tell that it acts on an earlier field.
    if (n.section == 2)
        n.rejected_field = notice.line;
    if (notice.continued)
        return;  // told with the line it belongs to
    // forms has entries 0 to 5 only, so the section is checked before it is used as an index.
    const char* form = n.section >= 1 && n.section <= 5 ? forms[n.section] : "";
    n.out->error(notice.line, say("ignored: %s, with nothing between an item and its comma", form));
}

void number_outside(line_notes& n, const template_notice& notice)
{
    // The field line is lost here just as in no_match, so directives after it fall to the field
    // before.
    if (n.section == 2)
        n.rejected_field = notice.line;
    n.out->error(notice.line,
                 say("ignored: a %s number is 1 to 32767", n.section == 2 ? "field" : "message"));
}

void stored_field(line_notes& n, const template_notice& notice)
{
    // The earlier line has to be fetched before put() overwrites it.
    const int earlier = item_lines::of(n.lines->field, notice.index);
    if (earlier != 0)
        n.out->warning(notice.line, say("field %d is given again: this line replaces line %d",
                                        notice.index, earlier));
    put(n.lines->field, notice.index, notice.line);
    // With a good field line read, directives act on the field just above them again, so
    // field_directive has nothing to report.
    n.rejected_field = 0;
    n.last_field = notice.index;
    n.last_field_line = notice.line;
}

// Works as stored_field does, but keeps no last message, because no directive refers back to one.
void stored_message(line_notes& n, const template_notice& notice)
{
    const int earlier = item_lines::of(n.lines->message, notice.index);
    if (earlier != 0)
        n.out->warning(notice.line, say("message %d is given again: this line replaces line "
                                        "%d",
                                        notice.index, earlier));
    put(n.lines->message, notice.index, notice.line);
}

// @VALID and @RANGE act on the field of the last field line read, which is not the one above
// them when that one was ignored.
void field_directive(line_notes& n, const template_notice& notice, std::vector<int>& lines,
                     const char* name)
{
    // Index 0 means that no field line has been read yet, so there is no item to note the line
    // for.
    if (notice.index == 0) {
        n.out->error(notice.line, say("%s before the first field line applies to no field", name));
        return;
    }
    if (n.rejected_field != 0)
        n.out->error(notice.line, say("%s applies to field %d of line %d, because the field "
                                      "line %d is ignored",
                                      name, n.last_field, n.last_field_line, n.rejected_field));
    put(lines, notice.index, notice.line);
}

void length(line_notes& n, const template_notice& notice)
{
    // The index is the number of the open section, 5 for .RECORD and 6 for .DUMPREQ. The value is
    // kept only for .RECORD, where check_lengths compares it with the length in .FILE.
    if (notice.index == 5) {
        n.lines->record_length = notice.line;
        n.lines->record_length_value = notice.value;
    }
    if (notice.index == 6)
        n.lines->dump_request_length = notice.line;
    if (notice.index != 5 && notice.index != 6)
        n.out->error(notice.line, "@LENGTH outside .RECORD and .DUMPREQ does nothing");
}

// Keeps the line and the text of a request entry under the same index. The index must not be
// negative: put() would pass over it, but the list of texts is sized from it directly.
void dump_request(line_notes& n, const template_notice& notice)
{
    put(n.lines->dump_request, notice.index, notice.line);
    if (n.lines->dump_request_text.size() <= static_cast<size_t>(notice.index))
        n.lines->dump_request_text.resize(static_cast<size_t>(notice.index) + 1);
    n.lines->dump_request_text[static_cast<size_t>(notice.index)] = notice.text;
}

void section(line_notes& n, const template_notice& notice)
{
    n.section = notice.index;
    // Unlike items, a section keeps its first line when its keyword comes again, so findings about
    // the section stand there.
    if (notice.index >= 1 && notice.index <= 6 && n.lines->section[notice.index] == 0)
        n.lines->section[notice.index] = notice.line;
    // Only the starting 0 is replaced; the line of an earlier closing "." line is kept.
    if (n.closed_by == 0)
        n.closed_by = -1;  // a section has opened: later lines outside one were closed off
}

}  // namespace

// The context must be a line_notes whose out and lines are both set. Notices have to arrive in
// reading order, because several of them are judged by what earlier ones left in it.
void take_notice(void* context, const template_notice& notice)
{
    line_notes& n = *static_cast<line_notes*>(context);
    findings& out = *n.out;
    const int at = notice.line;
    // Only the lines right after a list that ended early are its lost continuation.
    if (notice.what != template_note::no_match && notice.what != template_note::outside_section)
        n.cut_list_goes_on = false;
    switch (notice.what) {
    case template_note::outside_section: outside_section(n, notice); break;
    case template_note::not_a_keyword: not_a_keyword(n, notice); break;
    case template_note::no_match: no_match(n, notice); break;
    case template_note::offset_too_large: out.error(at, "ignored: an offset is 0 to 32767"); break;
    case template_note::number_outside: number_outside(n, notice); break;
    case template_note::unknown_directive:
        out.error(at, say("ignored: '%s' is no directive", shown(notice.text).c_str()));
        break;
    case template_note::keyword_too_long:
        // Ten characters are quoted, one more than a keyword may have, so the excess shows.
        out.error(at, say("ignored: '%s...' is no directive: a directive keyword is at most "
                          "9 characters, then a blank",
                          shown(notice.text).substr(0, 10).c_str()));
        break;
    case template_note::pair_without_name:
        out.error(at, "@VALID: a value with no quoted name after it is dropped");
        break;
    case template_note::name_without_value:
        out.error(at,
                  "@VALID: a name with no value before it is passed over and lost: every "
                  "name needs its value before it (@VALID row,column,0,value,\"name\",...)");
        break;
    case template_note::list_ended: list_ended(n, notice); break;
    case template_note::list_cut:
        out.error(at, "@VALID: a list holds 150 pairs; the pairs from here on are dropped");
        break;
    case template_note::name_cut:
        out.warning(at, "a value name is at most 20 characters: cut to 20");
        break;
    case template_note::text_cut:
        out.warning(at, "a text is at most 79 characters: cut to 79");
        break;
    case template_note::extension_cut:
        out.warning(at, "a patch file extension is at most 3 characters: cut to 3");
        break;
    case template_note::extension_refused:
        out.error(at,
                  "a patch file extension holds no '/' or '\\': it is not taken, and patch "
                  "files keep the extension of the template loaded before");
        break;
    case template_note::length_cut:
        out.warning(at, "a field is at most 20 characters wide: cut to 20");
        break;
    case template_note::line_too_long:
        out.error(at, "longer than 98 characters: the rest is read as a line of its own");
        break;
    case template_note::ctrl_z:
        out.error(at, "a Ctrl-Z ends the file here: what follows it is not read");
        break;
    case template_note::section: section(n, notice); break;
    case template_note::literal: put(n.lines->literal, notice.index, at); break;
    case template_note::field: stored_field(n, notice); break;
    case template_note::message: stored_message(n, notice); break;
    case template_note::file:
        n.lines->file = at;
        n.lines->file_length = notice.value;
        break;
    case template_note::record: put(n.lines->record, notice.index, at); break;
    case template_note::dump_request: dump_request(n, notice); break;
    case template_note::valid: field_directive(n, notice, n.lines->valid, "@VALID"); break;
    case template_note::range: field_directive(n, notice, n.lines->range, "@RANGE"); break;
    case template_note::length: length(n, notice); break;
    }
}

}  // namespace check
