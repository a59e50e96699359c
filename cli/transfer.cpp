// kelvo receive TEMPLATE OUT [ANSWER...] and kelvo send TEMPLATE PATCH: the editor's patch
// transfers through the same card and far end, the dump request's prompts answered from the
// command line instead of the keyboard.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_request.h"
#include "cli/bank_files.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "midi/bank_transfer.h"
#include "midi/midi.h"
#include "patch/dump_request.h"
#include "platform/pc.h"
#include "shell/machine.h"
#include "shell/transfer_failure.h"
#include "template/template_bank.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;
bool progress_shown = false;

void note_interrupt(int) { interrupted = 1; }

// Ctrl-C stops the transfer at its next wait; the transfer then resets the card and closes the
// driver as after any failure. Nothing else is waited for, so the transfer waits on the PC.
int interrupt_cancels() { return interrupted ? 1 : -1; }

void show_progress(int bytes)
{
    std::fprintf(stderr, "\rReceiving the patch: %d bytes", bytes);
    progress_shown = true;
}

void show_bank_progress(int done, int total)
{
    std::fprintf(stderr, "\rThe bank: %d of %d", done, total);
    progress_shown = true;
}

// Ctrl-C cancels while one lives; the progress of a reply goes to standard error when that is
// a terminal (a script's log would only fill with carriage returns).
class Transfer {
public:
    Transfer()
    {
        interrupted = 0;
        progress_shown = false;
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
        kM_set_cancel_check(interrupt_cancels);
        if (isatty(STDERR_FILENO)) {
            kM_set_reply_progress(show_progress);
            kM_set_bank_progress(show_bank_progress);
        }
    }
    ~Transfer()
    {
        kM_set_bank_progress(nullptr);
        kM_set_reply_progress(nullptr);
        kM_set_cancel_check(nullptr);
        sigaction(SIGINT, &previous_, nullptr);
        if (progress_shown)
            std::fputs("\n", stderr);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

private:
    struct sigaction previous_ {};
};

int failure_status(kM_failure failure)
{
    switch (failure) {
    case kM_no_interface: return exit_status::no_interface;
    case kM_no_answer: return exit_status::no_answer;
    case kM_incomplete: return exit_status::incomplete;
    case kM_uncarriable: return exit_status::uncarriable;
    case kM_cancelled: return exit_status::cancelled;
    case kM_none: break;
    }
    return exit_status::failed;
}

int tell_failure(bool transmit)
{
    kM_failure failure = kM_last_failure();
    if (const char* text = transfer_failure_text(failure, transmit))
        complain(text);
    return failure_status(failure);
}

// The prompts of the dump request, in the order the editor asks them.
std::vector<std::string> prompts_of(const template_struct& t)
{
    std::vector<std::string> prompts;
    for (int d = 1; t.dsa != nullptr && d <= t.dcnt; ++d)
        if (t.dsa[d].dp != nullptr)
            prompts.push_back(utf8(t.dsa[d].dp));
    return prompts;
}

std::string listed(const std::vector<std::string>& prompts)
{
    std::string list;
    for (size_t i = 0; i < prompts.size(); ++i)
        list += "\n  " + std::to_string(i + 1) + ". " + prompts[i];
    return prompts.empty() ? " (none)" : list;
}

// An answer fills the prompt's field of 3 characters: a number, as a user would type it.
bool answer_fits(const std::string& answer)
{
    size_t digits = !answer.empty() && answer[0] == '-' ? 1 : 0;
    return answer.size() > digits && answer.size() <= 3 &&
           answer.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The bank request's prompts, each question once: one the request puts twice is asked once.
std::vector<std::string> bank_prompts_of(const template_struct& t)
{
    std::vector<std::string> prompts;
    for (size_t d = 1; t.bank != nullptr && d < t.bank->request.size(); ++d)
        if (const char* p = t.bank->request[d].dp) {
            const std::string text = utf8(p);
            if (std::find(prompts.begin(), prompts.end(), text) == prompts.end())
                prompts.push_back(text);
        }
    return prompts;
}

int ask_bank_request(template_struct* t)
{
    return ask_request_prompts(t->bank->request.data(),
                               static_cast<int16_t>(t->bank->request.size() - 1));
}

// Types the answers into the request's prompts (the dump request's, or those `prompts`
// names, put by `ask`) and composes it.
int compose_request(Session& s, const std::vector<std::string>& answers,
                    std::vector<std::string> prompts, int (*ask)(template_struct*))
{
    if (answers.size() != prompts.size())
        return usage_error("the dump request asks " + std::to_string(prompts.size()) +
                           " question(s), and " + std::to_string(answers.size()) +
                           " answer(s) were given; it asks:" + listed(prompts));
    for (size_t i = 0; i < answers.size(); ++i) {
        if (!answer_fits(answers[i]))
            return usage_error("\"" + answers[i] + "\" is no answer to \"" + prompts[i] +
                               "\": a number of at most 3 characters");
        s.kit().push_text(answers[i]);
        s.kit().push_key(key::enter);
    }
    int bells = s.kit().bells();
    int composed = ask(&s.record());
    if (composed != 1 || s.drain_keys() != 0 || s.kit().bells() != bells) {
        complain("the dump request's prompts did not take the answers");
        return exit_status::failed;
    }
    return exit_status::ok;
}

// False when KELVO_MIDI names a port that cannot be opened: nothing could reach the
// instrument, which is told as no interface, with the system's reason, before anything is sent.
bool attach()
{
    machine_report report = attach_machine();
    vSetIdle(pc::idle);
    for (size_t from = 0; from < report.told.size();) {
        size_t end = report.told.find('\n', from);
        if (end == std::string::npos)
            end = report.told.size();
        complain(report.told.substr(from, end - from));
        from = end + 1;
    }
    return !report.port_missing;
}

}  // namespace

int run_receive(const Arguments& a)
{
    if (a.operands.size() < 2)
        return usage_error("receive takes a template, the file to save and the answers");
    Session s;
    if (!s.load_template(a.operands[0]) || !Session::can_name(a.operands[1]))
        return exit_status::failed;
    std::vector<std::string> answers(a.operands.begin() + 2, a.operands.end());
    if (int status = compose_request(s, answers, prompts_of(s.record()), kE_prompt_dump_req);
        status != exit_status::ok)
        return status;
    if (!attach())
        return exit_status::no_interface;
    int received = 0;
    {
        Transfer transfer;
        received = kM_receive_patch(&s.record());
    }
    close_card();
    if (received != 1)
        return tell_failure(false);
    return s.save_patch(a.operands[1]) ? exit_status::ok : exit_status::failed;
}

int run_send(const Arguments& a)
{
    if (a.operands.size() != 2)
        return usage_error("send takes a template and a patch file");
    Session s;
    if (!s.load_template(a.operands[0]) || !s.open_patch(a.operands[1]))
        return exit_status::failed;
    if (!attach())
        return exit_status::no_interface;
    int sent = 0;
    {
        Transfer transfer;
        sent = kM_transmit_patch(&s.record());
    }
    close_card();
    return sent == 1 ? exit_status::ok : tell_failure(true);
}

int run_bank_receive(const Arguments& a)
{
    if (a.operands.size() < 2)
        return usage_error("bank receive takes a template, the file to save and the answers");
    Session s;
    if (!s.load_template(a.operands[0]) || !Session::can_name(a.operands[1]))
        return exit_status::failed;
    if (!bank::has_bank_request(s.record())) {
        complain(a.operands[0] + ": the template has no bank request");
        return exit_status::failed;
    }
    std::vector<std::string> answers(a.operands.begin() + 2, a.operands.end());
    if (int status = compose_request(s, answers, bank_prompts_of(s.record()), ask_bank_request);
        status != exit_status::ok)
        return status;
    if (!attach())
        return exit_status::no_interface;
    std::vector<uint8_t> library;
    int received = 0;
    {
        Transfer transfer;
        received = kM_receive_bank(&s.record(), library);
    }
    close_card();
    if (received != 1)
        return tell_failure(false);
    return write_library(a.operands[1], library) ? exit_status::ok : exit_status::failed;
}

int run_bank_send(const Arguments& a)
{
    if (a.operands.size() != 2)
        return usage_error("bank send takes a template and a library file");
    Session s;
    std::vector<uint8_t> library;
    if (!s.load_template(a.operands[0]) || !read_library(a.operands[1], library))
        return exit_status::failed;
    if (!attach())
        return exit_status::no_interface;
    int sent = 0;
    {
        Transfer transfer;
        sent = kM_send_bank(&s.record(), library);
    }
    close_card();
    return sent == 1 ? exit_status::ok : tell_failure(true);
}

}  // namespace cli
