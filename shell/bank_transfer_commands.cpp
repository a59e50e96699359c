// The Librarian menu's transfers: the instrument's whole bank received into a library, and a
// library sent to the instrument. Each shows its progress in a window of its own, and Esc
// stops it: nothing is written then, and the instrument keeps what it had taken.
#include <cstdio>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_request.h"
#include "midi/bank_transfer.h"
#include "patch/dump_request.h"
#include "patch/library_file.h"
#include "shell/bank_progress.h"
#include "shell/escape_cancels.h"
#include "shell/library.h"
#include "shell/shell.h"
#include "shell/transfer_failure.h"
#include "template/template_bank.h"
#include "ui/kit.h"

namespace {

// Bank transfers fail for the reasons patch transfers do, said of a bank.
const char* bank_failure_text(kM_failure failure, bool sending)
{
    switch (failure) {
    case kM_uncarriable:
        return sending ? "The library holds bytes that MIDI cannot carry."
                       : "The bank request holds bytes that MIDI cannot carry.";
    case kM_incomplete: return "The reply was not a complete bank.";
    case kM_cancelled: return sending ? "Send cancelled." : "Import cancelled.";
    case kM_no_interface:
    case kM_no_answer:
    case kM_none: break;
    }
    return transfer_failure_text(failure, sending);
}

void tell_failure(bool sending)
{
    if (const char* text = bank_failure_text(kM_last_failure(), sending))
        vPopMsg(-1, -1, text);
}

// A library sent in bank messages is counted in bytes; one sent as singles, in slots.
bool sent_in_slots(const library_file& lib)
{
    for (const bank::slot_place& slot : lib.contents.slots)
        if (slot.form >= 0)
            return false;
    return true;
}

}  // namespace

// The name is asked first and the overwrite question put before anything is asked of the
// instrument, so a transfer that has run is never thrown away for want of a file to keep it.
void import_library()
{
    if (!bank_loaded())
        return;
    if (!bank::has_bank_request(the_template)) {
        vPopMsg(-1, -1, "This template has no bank request: the bank cannot be asked for.");
        return;
    }
    char name[name_size];
    if (ask_library_name("Import into library", name) == 0 || check_file(name) == 0)
        return;
    std::vector<dump_req_struct>& request = the_template.bank->request;
    if (ask_request_prompts(request.data(), static_cast<int16_t>(request.size() - 1)) == 0)
        return;

    char doing[2 * shell::prompt_size];
    std::snprintf(doing, sizeof doing, "Importing %s... press Esc to stop.", name);
    open_bank_progress(doing, bank::request_per_slot(the_template));
    std::vector<uint8_t> library;
    int received = 0;
    {
        EscapeCancels esc;
        received = kM_receive_bank(&the_template, library);
    }
    if (received != 1) {
        close_bank_progress();
        tell_failure(false);
        return;
    }
    if (kP_write_library(name, library, nullptr) == 0) {
        close_bank_progress();
        return;
    }
    const bank::bank_contents got = bank::read_bank(the_template, library.data(), library.size());
    std::snprintf(doing, sizeof doing, "%d slots received into %s.",
                  static_cast<int>(got.slots.size()), name);
    end_bank_progress(doing);
}

void send_library()
{
    if (!bank_loaded())
        return;
    char name[name_size];
    library_file lib;
    if (ask_library_name("Send library", name) == 0 || read_library(name, lib) == 0)
        return;
    char doing[2 * shell::prompt_size];
    std::snprintf(doing, sizeof doing, "Sending %s... press Esc to stop.", name);
    open_bank_progress(doing, sent_in_slots(lib));
    int sent = 0;
    {
        EscapeCancels esc;
        sent = kM_send_bank(&the_template, lib.bytes);
    }
    if (sent != 1) {
        close_bank_progress();
        tell_failure(true);
        return;
    }
    std::snprintf(doing, sizeof doing, "%d slots sent from %s.",
                  static_cast<int>(lib.contents.slots.size()), name);
    end_bank_progress(doing);
}
