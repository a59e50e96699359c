// Giving a template back: every block a load took, exactly once. A shared value list belongs
// to the field it was read for and goes back through that field only.
#include <cstring>

#include "template/template.h"
#include "template/template_alloc.h"
#include "template/template_bank_loader.h"
#include "template/template_loader.h"
#include "template/template_record.h"

namespace template_module {

// The list's names, values and pointers are in its own block (template_directives.cpp).
void free_valid_list(valid_struct* list) { template_free(list); }

void release_template_storage(template_struct* tp)
{
    // Position 0 is included: a @VALID above the first field line gives that position a list.
    if (tp->fsa != nullptr)
        for (int i = 0; i <= tp->fcnt; i++) {
            screen_field_struct& f = tp->fsa[i];
            if (f.fv != nullptr && f.fvf == 0)
                free_valid_list(f.fv);
            f.fv = nullptr;
        }
    if (tp->dsa != nullptr)
        for (int i = 0; i <= tp->dcnt; i++) {
            template_free(tp->dsa[i].dp);
            tp->dsa[i].dp = nullptr;
        }
    template_free(tp->lsa);
    template_free(tp->fsa);
    template_free(tp->msa);
    template_free(tp->rsa);
    template_free(tp->dsa);
    template_free(tp->patch_ptr);
    template_free(tp->dump_req_ptr);
    free_bank(*tp);
    forget_template_storage(tp);
}

void forget_template_storage(template_struct* tp)
{
    tp->lsa = nullptr;
    tp->fsa = nullptr;
    tp->msa = nullptr;
    tp->rsa = nullptr;
    tp->dsa = nullptr;
    tp->patch_ptr = nullptr;
    tp->dump_req_ptr = nullptr;
    tp->bank = nullptr;
    tp->patch_capacity = 0;
}

void free_template(template_struct& tp)
{
    release_template_storage(&tp);
    tp.template_loaded = 0;
    std::strcpy(tp.template_file_name, "*NONE");
}

}  // namespace template_module

using namespace template_module;

void kT_free_template(template_struct* tp)
{
    template_ptr = tp;
    free_template(*tp);
}
