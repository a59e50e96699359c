#include <cstring>

#include "shell/shell.h"
#include "template/template.h"

template_struct the_template;

namespace shell {

char input[input_size];
char prompt[prompt_size];
char comspec[comspec_size];
bool patch_received = false;

void reset_state()
{
    // A run that ended early (a test whose script ran out) may have left a template behind.
    if (the_template.template_loaded)
        kT_free_template(&the_template);
    the_template = template_struct{};
    std::memset(input, 0, sizeof input);
    std::memset(prompt, 0, sizeof prompt);
    std::memset(comspec, 0, sizeof comspec);
    patch_received = false;
}

}  // namespace shell
