// kelvo check: the template checker on the templates named.
#include "check/check.h"
#include "cli/commands.h"

namespace cli {

int run_check(const Arguments& a)
{
    if (a.operands.empty())
        return usage_error("name at least one template");
    return check_templates(a.operands);
}

}  // namespace cli
