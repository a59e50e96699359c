// kelvo bank list|extract|merge|create: library files (a bank as the instrument sends it, or
// any file of its messages) read as the template's slots, a slot taken out as a single patch,
// a single put back into a slot with every other byte of the file kept, and a new bank.
#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "cli/bank_files.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_text.h"
#include "cli/session.h"

namespace cli {

namespace {

// The template and the library, read and taken apart; false, told, when either fails.
struct Library {
    // A slot in contents is only used together with the bytes and the session's record it was read
    // from, so the three are kept in one object.
    Session session;
    std::vector<uint8_t> bytes;
    bank::bank_contents contents;

    bool read(const std::string& tem, const std::string& file)
    {
        // The short circuit leaves the file unread when the template fails to load, so one reason
        // is told, not two.
        if (!session.load_template(tem) || !read_library(file, bytes))
            return false;
        contents = bank::read_bank(session.record(), bytes.data(), bytes.size());
        return true;
    }
    int slots() const { return static_cast<int>(contents.slots.size()); }
};

std::string plural(int n, const char* one, const char* many)
{
    // Only 1 takes the singular: none gives "0 slots".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The one single of the template that PATCH holds; false, told, for a file holding none or
// more than one.
bool single_of(Session& s, const std::string& path, std::vector<uint8_t>& single)
{
    std::vector<uint8_t> bytes;
    if (!read_library(path, bytes))
        return false;
    const bank::bank_contents c = bank::read_bank(s.record(), bytes.data(), bytes.size());
    // None and several are refused alike, since the caller has no slot number to choose with; the
    // count goes into the message.
    if (c.slots.size() != 1) {
        complain(path + ": the file holds " +
                 plural(static_cast<int>(c.slots.size()), "patch", "patches") +
                 " of the template; give a file of one");
        return false;
    }
    single = bank::extract_slot(s.record(), bytes.data(), c.slots[0]);
    return !single.empty();
}

}  // namespace

int run_bank_list(const Arguments& a)
{
    if (a.operands.size() != 2)
        return usage_error("give a template and a file");
    Library lib;
    if (!lib.read(a.operands[0], a.operands[1]))
        return exit_status::failed;
    const template_struct& t = lib.session.record();
    const bool json = a.flags.count("--json") != 0;
    // The object is opened only after the library has been read, so a failure prints no half of
    // one; the loop and the last printf complete it.
    if (json)
        std::printf("{\"template\": %s, \"file\": %s, \"slots\": [",
                    json_text(utf8(t.template_file_name)).c_str(),
                    json_text(a.operands[1]).c_str());
    for (int k = 0; k < lib.slots(); ++k) {
        const std::string name =
            utf8(bank::slot_name(t, bank::slot_values(t, lib.bytes.data(), lib.contents.slots[k]))
                     .c_str());
        // The comma goes before every entry but the first, so a file without slots gives "slots":
        // [].
        if (json)
            std::printf("%s{\"slot\": %d, \"name\": %s}", k == 0 ? "" : ", ", k + 1,
                        json_text(name).c_str());
        else
            std::printf("%3d  %s\n", k + 1, name.c_str());
    }
    if (json)
        std::printf("], \"skipped\": %d}\n", lib.contents.skipped);
    else
        std::printf("%s; %s passed over.\n", plural(lib.slots(), "slot", "slots").c_str(),
                    plural(lib.contents.skipped, "other message", "other messages").c_str());
    return exit_status::ok;
}

int run_bank_extract(const Arguments& a)
{
    // parse_arguments takes -o as optional, so a subcommand that needs it must test for it; that
    // is what lets a.values.at("-o") below find its key.
    if (a.operands.size() != 3 || a.values.count("-o") == 0)
        return usage_error("give a template, a file, a slot and -o OUT");
    Library lib;
    if (!lib.read(a.operands[0], a.operands[1]))
        return exit_status::failed;
    // The user's slot 3 is index 2 here. slot_index has already told its refusal, so only the
    // status is left to return.
    const int k = slot_index(a.operands[2], lib.slots(), a.operands[1]);
    if (k < 0)
        return exit_status::usage;
    const std::vector<uint8_t> single =
        bank::extract_slot(lib.session.record(), lib.bytes.data(), lib.contents.slots[k]);
    return write_library(a.values.at("-o"), single) ? exit_status::ok : exit_status::failed;
}

int run_bank_merge(const Arguments& a)
{
    if (a.operands.size() != 4)
        return usage_error("give a template, a file, a slot and a patch");
    Library lib;
    if (!lib.read(a.operands[0], a.operands[1]))
        return exit_status::failed;
    const int k = slot_index(a.operands[2], lib.slots(), a.operands[1]);
    if (k < 0)
        return exit_status::usage;
    std::vector<uint8_t> single;
    // The patch is read with the session that read the library, so both are taken apart by the
    // same template.
    if (!single_of(lib.session, a.operands[3], single))
        return exit_status::failed;
    // Changes lib.bytes in place, and the file is written only after this succeeds, so a patch
    // that does not fit leaves the file as it was.
    if (!bank::merge_slot(lib.session.record(), lib.bytes, lib.contents.slots[k], k, single)) {
        complain(a.operands[3] + ": the patch does not fit the slot");
        return exit_status::failed;
    }
    const auto out = a.values.find("-o");
    // Without -o the library goes back where it came from; a FILE of "-" is thus read from
    // standard input and written to standard output.
    const std::string& path = out != a.values.end() ? out->second : a.operands[1];
    return write_library(path, lib.bytes) ? exit_status::ok : exit_status::failed;
}

int run_bank_create(const Arguments& a)
{
    if (a.operands.size() != 2 || a.values.count("-o") == 0)
        return usage_error("give a template, a patch and -o OUT");
    Session s;
    if (!s.load_template(a.operands[0]))
        return exit_status::failed;
    // Asked before the patch is read, so a template without a bank is refused whatever the patch
    // is.
    if (!bank::has_bank(s.record())) {
        complain(a.operands[0] + ": the template describes no bank");
        return exit_status::failed;
    }
    std::vector<uint8_t> single;
    if (!single_of(s, a.operands[1], single))
        return exit_status::failed;
    return write_library(a.values.at("-o"), bank::create_bank(s.record(), single))
               ? exit_status::ok
               : exit_status::failed;
}

}  // namespace cli
