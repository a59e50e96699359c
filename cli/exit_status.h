// The command line's exit statuses, one for each way a subcommand can end; `kelvo --help`
// lists them.
#pragma once

namespace exit_status {
constexpr int ok = 0;
constexpr int failed = 1;        // a template or patch file could not be read or written
constexpr int usage = 2;         // unknown subcommand or option, wrong arguments or answers
constexpr int refused = 3;       // set: a value the field does not take
constexpr int no_interface = 4;  // no MIDI interface found
constexpr int no_answer = 5;     // the instrument did not answer
constexpr int incomplete = 6;    // the reply was not a complete patch
constexpr int uncarriable = 7;   // the patch or the request holds bytes MIDI cannot carry
constexpr int no_engine = 8;     // play: no sound engine for this instrument
constexpr int cancelled = 130;   // Ctrl-C stopped the transfer, as a shell counts SIGINT
}  // namespace exit_status
