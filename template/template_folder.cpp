#include "template/template_folder.h"

#include <cstdlib>

#ifndef KELVO_DEFAULT_TEMPLATES
#define KELVO_DEFAULT_TEMPLATES ""
#endif

std::string shipped_templates_folder()
{
    const char* setting = std::getenv("KELVO_TEMPLATES");
    if (setting != nullptr && *setting != '\0')
        return setting;
    return KELVO_DEFAULT_TEMPLATES;
}
