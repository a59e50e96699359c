/*
 * Saves two global record pointers on construction and restores them on destruction, so a scoped
 * object also covers early returns and exceptions.
 */
#include "instrument/module_pointers.h"

#include "patch/codec.h"
#include "template/template_loader.h"

namespace instrument {

ModulePointersKept::ModulePointersKept()
    : template_module_record_(template_module::template_ptr),
      patch_module_record_(patch_module::template_ptr)
{
}

ModulePointersKept::~ModulePointersKept()
{
    template_module::template_ptr = template_module_record_;
    patch_module::template_ptr = patch_module_record_;
}

}  // namespace instrument
