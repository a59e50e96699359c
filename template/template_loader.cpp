// The template loader without its window: two passes over the file, one to size every array,
// one to fill them, with the allocation and a memory probe in between.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "patch/appendext.h"
#include "platform/dos_files.h"
#include "template/template.h"
#include "template/template_alloc.h"
#include "template/template_bank_loader.h"
#include "template/template_folder.h"
#include "template/template_loader.h"
#include "template/template_notes_loader.h"
#include "template/template_record.h"

namespace template_module {

template_struct* template_ptr = nullptr;
template_reader template_file;
char temdata[temdata_size];
int16_t currentdot = 0;
int16_t current_field = 0;
int display_class = 1;
int16_t largest_patch_lng = 0;
bool storage_failed = false;

}  // namespace template_module

using namespace template_module;

static void (*progress_line)(const char* line) = nullptr;
static int open_error = 0;  // errno of the last load's failed open, 0 when it did not fail
static int16_t l = 0;       // last literal, layout entry and dump request entry stored
static int16_t r = 0;
static int16_t d = 0;
static char prompt[text_size];

static const char dotliterals[] = ".LITERALS\n";
static const char dotfields[] = ".FIELDS\n";
static const char dotmessages[] = ".MESSAGES\n";
static const char dotfile[] = ".FILE\n";
static const char dotrecord[] = ".RECORD\n";
static const char dotdumpreq[] = ".DUMPREQ\n";
static const char dotbank[] = ".BANK\n";
static const char dotbankreq[] = ".BANKREQ\n";

struct section_entry {
    const char* keyword;
    const char* progress;
};
static const section_entry sections[] = {
    {dotliterals, "   Processing Literals..."}, {dotfields, "   Processing Fields..."},
    {dotmessages, "   Processing Messages..."}, {dotfile, "   Processing File..."},
    {dotrecord, "   Processing Record..."},     {dotdumpreq, "   Processing Dump Request..."},
    {dotbank, "   Processing Bank..."},         {dotbankreq, "   Processing Bank Request..."},
};

static void write_progress(const char* line)
{
    if (progress_line != nullptr)
        progress_line(line);
}

// Counts are 16-bit; a file with more lines than that simply has its extra lines dropped.
static void count_line(int16_t& count)
{
    if (count < INT16_MAX)
        count++;
}

static void zero_counts(template_struct& tp)
{
    tp.lcnt = tp.fcnt = tp.mcnt = tp.rcnt = tp.dcnt = 0;
    tp.patch_capacity = 0;
}

// The working folder first, then the shipped templates' folder for a name that is not in the
// working folder. The name stays as typed and completed, so the headline shows it, not the
// folder it was found in.
// A folder, a pipe or a device under the name in the working folder is no template, and is passed
// over as a missing file is; when the shipped folder has none either, the working folder's
// reason is the one told.
static FILE* open_template_file(const char* name)
{
    FILE* file = dos_fopen(name, "r");
    if (file != nullptr || (errno != ENOENT && !dos_not_regular(errno)))
        return file;
    const int here = errno;
    const std::string shipped = shipped_templates_folder();
    file = shipped.empty() ? nullptr : dos_fopen_in(shipped, name, "r");
    if (file == nullptr && (shipped.empty() || errno == ENOENT))
        errno = here;
    return file;
}

static int opentemplate(template_struct& tp)
{
    char line[80];
    if (!appendext(tp.template_file_name, name_size, "TEM")) {
        std::snprintf(line, sizeof line, "Template file name %.*s is too long.", name_size - 1,
                      tp.template_file_name);
        write_progress(line);
        return 0;
    }
    FILE* file = open_template_file(tp.template_file_name);
    open_error = file == nullptr ? errno : 0;
    start_reading(template_file, file);
    if (file == nullptr) {
        std::snprintf(line, sizeof line, "Can't open template file %s.", tp.template_file_name);
        write_progress(line);
        return 0;
    }
    return 1;
}

static void closetemplate()
{
    if (template_file.file != nullptr)
        std::fclose(template_file.file);
    start_reading(template_file, nullptr);
}

static void processdot(template_struct& tp, int tempmode)
{
    currentdot = 0;
    for (int i = 0; i < static_cast<int>(std::size(sections)); i++) {
        if (std::strcmp(temdata, sections[i].keyword) != 0)
            continue;
        currentdot = static_cast<int16_t>(i + 1);
        if (tempmode == tempmode_loading)
            write_progress(sections[i].progress);
        if (tempmode == tempmode_loading && currentdot == bank_section)
            open_bank_form(tp, noted_line());
        note(template_note::section, currentdot);
        return;
    }
    note(template_note::not_a_keyword);
}

static void processliteral(template_struct& tp)
{
    scanned_items it;
    scan_items(temdata, "u,u,t", it);
    if (it.count < 3 || l >= tp.lcnt) {
        note(template_note::no_match);
        return;
    }
    literal_struct& lit = tp.lsa[++l];
    note(template_note::literal, l);
    if (it.text_cut)
        note(template_note::text_cut);
    lit.lr = static_cast<int8_t>(it.numbers[0] - 1);
    lit.lc = static_cast<int8_t>(it.numbers[1] - 1);
    std::memcpy(lit.lt, it.text, sizeof lit.lt);
}

static void processfield(template_struct& tp)
{
    scanned_items it;
    scan_items(temdata, "u,u,u,c,u,u,u,u,u", it);
    int16_t number = it.numbers[0];
    if (it.count < 6 || number < 1 || number > tp.fcnt) {
        note(it.count < 6 ? template_note::no_match : template_note::number_outside);
        return;
    }
    current_field = number;
    note(template_note::field, number);
    screen_field_struct& f = tp.fsa[number];
    // A field given twice takes the later line; the list the earlier one owned goes back now.
    if (f.fvf == 0)
        free_valid_list(f.fv);
    f.fr = static_cast<int8_t>(it.numbers[1] - 1);
    f.fc = static_cast<int8_t>(it.numbers[2] - 1);
    f.ft = static_cast<int8_t>(it.letters[0]);
    int16_t length = it.numbers[3];
    f.fl = length < 0 ? 0 : length > max_field_length ? max_field_length : length;
    if (f.fl != length)
        note(template_note::length_cut, number);
    f.fp1 = it.numbers[4];
    f.fp2 = it.count >= 7 ? it.numbers[5] : 0;
    f.fmn = it.count >= 8 ? it.numbers[6] : 0;
    f.fmx = it.count >= 9 ? it.numbers[7] : 0;
    f.fvf = 0;
    f.fv = nullptr;
}

static void processmessage(template_struct& tp)
{
    scanned_items it;
    scan_items(temdata, "u,t", it);
    int16_t number = it.numbers[0];
    if (it.count < 2 || number < 1 || number > tp.mcnt) {
        note(it.count < 2 ? template_note::no_match : template_note::number_outside);
        return;
    }
    note(template_note::message, number);
    if (it.text_cut)
        note(template_note::text_cut);
    std::memcpy(tp.msa[number].mt, it.text, sizeof tp.msa[number].mt);
}

static void processfile(template_struct& tp)
{
    scanned_items it;
    scan_items(temdata, "u,s", it);
    note(it.count >= 1 ? template_note::file : template_note::no_match, 0, it.numbers[0]);
    if (it.count >= 2 && std::strlen(it.text) >= extension_size)
        note(template_note::extension_cut);
    if (it.count >= 1)
        tp.patch_lng = it.numbers[0];
    if (it.count < 2)
        return;
    // The extension completes patch file names: a separator in it would send a patch to
    // another folder than the one its name was typed for, so such an extension is not taken.
    char extension[extension_size];
    std::memcpy(extension, it.text, extension_size - 1);
    extension[extension_size - 1] = '\0';
    if (std::strpbrk(extension, "/\\") != nullptr) {
        note(template_note::extension_refused);
        return;
    }
    std::memcpy(tp.default_extension, extension, extension_size);
}

static void processrecord(template_struct& tp)
{
    record_field_struct e{};
    const layout_scan scanned = scan_layout_entry(temdata, e);
    if (scanned != layout_scan::ok || r >= tp.rcnt) {
        note(scanned == layout_scan::offset_too_large ? template_note::offset_too_large
                                                      : template_note::no_match);
        return;
    }
    tp.rsa[++r] = e;
    note(template_note::record, r);
}

static void processdumpreq(template_struct& tp)
{
    if (d >= tp.dcnt)
        return;
    dump_req_struct& e = tp.dsa[++d];
    note(template_note::dump_request, d);
    const char* p = parse_number(temdata, &e.dof);
    if (*p != '\0')
        p++;  // the comma
    for (int i = 0; i < 2 && *p != '\0'; i++)
        e.dt[i] = *p++;
    p = parse_number(p, &e.dl);
    if (std::strcmp(e.dt, "CO") == 0) {
        parse_number(p, &e.dnum);
        return;
    }
    if (std::strcmp(e.dt, "CS") == 0) {
        p = parse_number(p, &e.dd1);
        p = parse_number(p, &e.dd2);
        p = parse_number(p, &e.dd3);
        parse_number(p, &e.dd4);
        return;
    }
    // Read whole (no line holds more than the line buffer), then cut to the prompt's width.
    char whole[temdata_size];
    p = parse_string(p, whole, temdata_size);
    if (std::strlen(whole) >= sizeof prompt)
        note(template_note::text_cut);
    std::snprintf(prompt, sizeof prompt, "%s", whole);
    size_t len = std::strlen(prompt);
    e.dp = static_cast<char*>(template_alloc(len + 1));
    if (e.dp == nullptr) {
        storage_failed = true;
        return;
    }
    std::memcpy(e.dp, prompt, len + 1);
    // The adjustment of the answer, and the field of the reply that carries the answer.
    p = parse_number(p, &e.dd1);
    p = parse_number(p, &e.dd2);
    parse_number(p, &e.dd3);
}

static void size_file_line()
{
    scanned_items it;
    scan_items(temdata, "u,s", it);
    if (it.count >= 1 && it.numbers[0] > largest_patch_lng)
        largest_patch_lng = it.numbers[0];
}

// The highest number that begins a data line and is followed directly by its comma.
static void size_numbered_line(int16_t& count)
{
    scanned_items it;
    scan_items(temdata, "u,", it);
    if (it.complete && it.numbers[0] > count)
        count = it.numbers[0];
}

static void processtemdata(template_struct& tp, int tempmode)
{
    bool sizing = tempmode == tempmode_sizing;
    switch (currentdot) {
    case 1:
        if (sizing)
            count_line(tp.lcnt);
        else
            processliteral(tp);
        break;
    case 2:
        if (sizing)
            size_numbered_line(tp.fcnt);
        else
            processfield(tp);
        break;
    case 3:
        if (sizing)
            size_numbered_line(tp.mcnt);
        else
            processmessage(tp);
        break;
    case 4:
        if (sizing)
            size_file_line();
        else
            processfile(tp);
        break;
    case 5:
        if (sizing)
            count_line(tp.rcnt);
        else
            processrecord(tp);
        break;
    case 6:
        if (sizing)
            count_line(tp.dcnt);
        else
            processdumpreq(tp);
        break;
    case bank_section:
    case bank_request_section:
        if (!sizing)
            bank_line(tp, currentdot, temdata, noted_line());
        break;
    default: note(template_note::outside_section); break;
    }
}

static void alloc_load_template(template_struct& tp, int tempmode)
{
    currentdot = 0;
    begin_noted_pass(tempmode);
    while (!storage_failed && read_noted_line(template_file, temdata)) {
        switch (temdata[0]) {
        case '\0':
        case ' ':
        case ';': break;
        case '.': processdot(tp, tempmode); break;
        case '@': processat(tp, tempmode); break;
        default: processtemdata(tp, tempmode); break;
        }
    }
}

static void report_no_storage(template_struct& tp)
{
    release_template_storage(&tp);
    zero_counts(tp);
    write_progress("");
    write_progress("Unable to allocate template storage.");
}

template <typename T>
static bool alloc_array(T*& array, int16_t count)
{
    array = static_cast<T*>(template_alloc((static_cast<size_t>(count) + 1) * sizeof(T)));
    return array != nullptr;
}

static int alloctemplate(template_struct& tp)
{
    // The record holds no template here (the caller released it), so nothing is owned yet; a
    // refused allocation below must find only the blocks of this load.
    forget_template_storage(&tp);
    tp.lcnt = tp.fcnt = tp.mcnt = tp.rcnt = tp.dcnt = 0;
    tp.patch_lng = tp.dump_req_lng = 0;
    tp.memory_needed = 0;
    largest_patch_lng = 0;
    storage_failed = false;
    write_progress("Allocating memory... ");
    alloc_load_template(tp, tempmode_sizing);

    // The .FILE length and the .RECORD length should agree; when they do not, the image takes
    // the longer, so that patch_lng never reaches past it whichever of them ends up in it.
    int16_t capacity = largest_patch_lng > tp.patch_lng ? largest_patch_lng : tp.patch_lng;
    if (capacity < 0)
        capacity = 0;
    bool ok = alloc_array(tp.lsa, tp.lcnt) && alloc_array(tp.fsa, tp.fcnt) &&
              alloc_array(tp.msa, tp.mcnt) && alloc_array(tp.rsa, tp.rcnt) &&
              alloc_array(tp.dsa, tp.dcnt);
    if (ok) {
        tp.patch_ptr = static_cast<uint8_t*>(template_alloc(static_cast<size_t>(capacity)));
        ok = tp.patch_ptr != nullptr;
    }
    if (ok && tp.dump_req_lng > 0) {
        tp.dump_req_ptr =
            static_cast<uint8_t*>(template_alloc(static_cast<size_t>(tp.dump_req_lng)));
        ok = tp.dump_req_ptr != nullptr;
    }
    if (ok) {
        // The value lists come one by one in the loading pass; one block of their total size
        // now says whether they are likely to fit.
        void* probe = template_alloc(tp.memory_needed);
        ok = probe != nullptr;
        template_free(probe);
    }
    if (!ok) {
        report_no_storage(tp);
        return 0;
    }
    tp.patch_capacity = capacity;
    write_progress("");
    // Every array came zeroed from template_alloc: all positions are already empty.
    rewind_reading(template_file);
    return 1;
}

static void resolve_shared_lists(template_struct& tp)
{
    for (int i = 1; i <= tp.fcnt; i++) {
        screen_field_struct& f = tp.fsa[i];
        if (f.fvf > 0 && f.fvf <= tp.fcnt)
            f.fv = tp.fsa[f.fvf].fv;
    }
}

static int loadtemplate(template_struct& tp)
{
    int16_t sized_dump_req_lng = tp.dump_req_lng;
    inittemplate(tp, display_class);
    d = r = l = 0;
    current_field = 0;
    alloc_load_template(tp, tempmode_loading);
    if (storage_failed) {
        report_no_storage(tp);
        return 0;
    }
    resolve_shared_lists(tp);
    finish_bank(tp);
    // Both passes read the same lines, so the lengths agree with what was allocated unless
    // the file changed in between; the buffers must hold them either way.
    if (tp.patch_lng > tp.patch_capacity)
        tp.patch_lng = tp.patch_capacity;
    if (tp.dump_req_lng > sized_dump_req_lng)
        tp.dump_req_lng = sized_dump_req_lng;
    // A length written above 32767 reads as negative; as a byte count it means nothing.
    if (tp.patch_lng < 0)
        tp.patch_lng = 0;
    if (tp.dump_req_lng < 0)
        tp.dump_req_lng = 0;
    return 1;
}

static void begin_load(template_struct& tp, void (*progress)(const char* line), int display)
{
    progress_line = progress;
    open_error = 0;
    display_class = display;
    storage_failed = false;
    tp.template_loaded = 0;
}

namespace template_module {

int load_template_quietly(template_struct& tp, void (*progress)(const char* line), int display)
{
    begin_load(tp, progress, display);
    if (opentemplate(tp)) {
        if (alloctemplate(tp) && loadtemplate(tp))
            tp.template_loaded = 1;
        closetemplate();
    }
    progress_line = nullptr;
    return tp.template_loaded;
}

int load_template_stream(template_struct& tp, FILE* file, void (*progress)(const char* line),
                         int display)
{
    begin_load(tp, progress, display);
    start_reading(template_file, file);
    if (file != nullptr && alloctemplate(tp) && loadtemplate(tp))
        tp.template_loaded = 1;
    start_reading(template_file, nullptr);
    progress_line = nullptr;
    return tp.template_loaded;
}

}  // namespace template_module

int kT_load_template_quiet(template_struct* tp, void (*progress)(const char* line), int display)
{
    template_ptr = tp;
    return load_template_quietly(*tp, progress, display);
}

int kT_load_template_stream(template_struct* tp, FILE* file, void (*progress)(const char* line),
                            int display)
{
    template_ptr = tp;
    return load_template_stream(*tp, file, progress, display);
}

int kT_open_error() { return open_error; }
