// Where the templates that come with the program are: a template name that is not found in the
// working directory is looked for there, so the editor can be started in any folder of the
// user's own and still offer the shipped instruments.
#pragma once

#include <string>

// KELVO_TEMPLATES when it is set and not empty; else, for an installed program, the templates
// installed with it; else the folder the build was told of (the sources' templates).
std::string shipped_templates_folder();
