// Composing the dump request with the user's answers.
#pragma once

#include "template/template_struct.h"

// 1 when the request is composed at dump_req_ptr and may be sent, 0 when a prompt was left
// with Esc.
int kE_prompt_dump_req(template_struct* tp);
