// The notes a load tells a checker. Without a sink every call here is one test of a pointer.
#include <cstring>

#include "template/template_loader.h"
#include "template/template_notes_loader.h"

static template_sink sink = nullptr;
static void* sink_context = nullptr;
static bool telling = false;    // a sink is set and the loading pass runs
static int line_number = 0;     // the file line of the text in temdata
static bool line_ended = true;  // the last read ended its line
static bool continued = false;  // the text in temdata is the rest of a long line

void set_template_sink(template_sink new_sink, void* context)
{
    sink = new_sink;
    sink_context = context;
}

namespace template_module {

void begin_noted_pass(int tempmode)
{
    telling = sink != nullptr && tempmode == tempmode_loading;
    line_number = 0;
    line_ended = true;
    continued = false;
}

bool read_noted_line(template_reader& file, char line[temdata_size])
{
    if (!telling)
        return read_template_line(file, line);
    bool cut_by_ctrl_z = false;
    const bool read = read_template_line(file, line, &cut_by_ctrl_z);
    // A read that goes on where the last one stopped is the same line of the file.
    continued = !line_ended;
    if (line_ended)
        line_number++;
    const size_t n = std::strlen(line);
    line_ended = n > 0 && line[n - 1] == '\n';
    if (cut_by_ctrl_z)
        note(template_note::ctrl_z);
    if (!read)
        return false;
    if (!line_ended && n == static_cast<size_t>(max_line_read) && bytes_follow(file))
        note(template_note::line_too_long);
    return true;
}

void note(template_note what, int index, int value)
{
    if (!telling)
        return;
    sink(sink_context, template_notice{line_number, what, index, value, temdata, continued});
}

int noted_line() { return telling ? line_number : 0; }

}  // namespace template_module
