// `kelvo check TEMPLATE...`: loads each template with the program's own loader and reports
// what is wrong in it, line by line, before a patch is ruined by it.
#pragma once

#include <string>
#include <vector>

// Checks each template of `names` (a file, or a name the editor's template command would
// find), printing every finding as FILE:LINE: error|warning: text and then a summary line.
// Returns 0 when no template has an error, 1 when one has or cannot be read.
int check_templates(const std::vector<std::string>& names);

// The errors `kelvo check` would find in the template `name`, told nowhere: for a subcommand
// that works on a template only when it has none. `by_name`: `name` is looked for as the
// editor's template command finds a name, not opened as a file first. One that does not load
// counts as one.
int template_errors(const std::string& name, bool by_name);
