// A dump request that is a channel message rather than System Exclusive: several instruments
// send their patch when they are sent a Program Change, and such a request works as written.
#pragma once

#include <vector>

#include "check/check_findings.h"

namespace check {

// When the request's first byte is a channel message's status byte, tells what the request
// sends (a warning, or an error when its length is not the message's) and returns true; the
// System Exclusive frame is then no concern. `writer` holds the entry that writes each byte.
bool told_channel_message(const template_struct& t, const item_lines& lines,
                          const std::vector<int>& writer, int request_line, findings& out);

// A prompt's third number names the field of the patch that carries the answer in the reply:
// it must be a field whose number a layout entry carries, or the instrument cannot say which
// patch a reply is.
void check_answer_fields(const template_struct& t, const item_lines& lines, findings& out);

}  // namespace check
