// The editor's template loader and patch codec each keep the record they were last handed.
// The instrument hands them records of its own, so around every call it saves the editor's
// records and puts them back, and nothing of the editor is left pointing at the instrument.
#pragma once

#include "template/template_struct.h"

namespace instrument {

class ModulePointersKept {
public:
    ModulePointersKept();
    ~ModulePointersKept();
    ModulePointersKept(const ModulePointersKept&) = delete;
    ModulePointersKept& operator=(const ModulePointersKept&) = delete;

private:
    template_struct* template_module_record_;
    template_struct* patch_module_record_;
};

}  // namespace instrument
