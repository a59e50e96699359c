// The subcommands' table: each row names a subcommand, what it takes, its help and the
// function that runs it, so `kelvo --help`, the usage of an error and the dispatch all read
// the same rows.
#include "cli/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"

namespace cli {

namespace {

// One row describes a subcommand completely, so a new one needs its row and its function; only the
// transfer statuses are chosen elsewhere, in print_subcommand_help.
struct subcommand {
    // Compared whole by find. The bank rows hold two words with one blank between, exactly as
    // run_command_line joins them.
    const char* name;
    // Begins with the name and carries no "kelvo", which each caller prints in front.
    const char* synopsis;
    // Must end with a newline, since the callers print it with nothing after it.
    const char* help;
    // The flags come first, then the options that take a value. parse_arguments refuses an option
    // missing here, whatever the help says.
    Options options;
    // Gets the words after the name, already sorted and free of parse errors; counting the
    // operands is left to it. Its result becomes the exit status unless standard output fails.
    int (*run)(const Arguments& a);
};

// Shared by the four subcommands that talk to the instrument, whose rows leave their statuses out;
// printed after the help of such a row, and once at the end of the full help.
const char transfer_statuses[] =
    "Exit status: 0 done; 1 a file could not be read or written; 2 wrong arguments;\n"
    "4 \"No MIDI interface found.\"; 5 \"The instrument did not answer.\";\n"
    "6 \"The reply was not a complete patch.\"; 7 bytes that MIDI cannot carry;\n"
    "130 cancelled with Ctrl-C (the card is reset, nothing is saved).\n";

// The order here is the order in which the usage and the help list the subcommands. The bank rows
// are also picked out by their first five characters, "bank ".
const subcommand subcommands[] = {
    {"check",
     "check TEMPLATE...",
     "Loads each template as the editor does and reports every problem found in it as\n"
     "  FILE:LINE: error: text     or     FILE:LINE: warning: text\n"
     "with the line of the template file it comes from, then one summary line.\n"
     "Errors are what loses data or cannot work as written:\n"
     "  lines the loader ignores (data before any section, after a misspelt section keyword\n"
     "  or in the wrong form; an offset above 32767; a field or message number out of range;\n"
     "  an unknown or too long directive; a @VALID pair without a name or past 150 pairs, a\n"
     "  name without its value, a double quote in a name or a list cut short after a name; a\n"
     "  line over 98 characters; a Ctrl-Z before the end of the file);\n"
     "  a number field whose range or list holds values its layout entries' bits cannot hold;\n"
     "  layout entries outside the patch image, over one another, of an unknown type or for a\n"
     "  field that does not exist; a checksum over its own byte, outside the image or before\n"
     "  an entry in its range; .FILE and @LENGTH that disagree; a patch file extension with\n"
     "  '/' or '\\' in it; an image that does not start with 0xF0 and end with 0xF7;\n"
     "  a field off the screen, on the headline, the message line or the key line, or over\n"
     "  another field; a minimum above the maximum; a list with no names; a shared list from\n"
     "  a field without one;\n"
     "  a blank line or an untitled prompt in the dump request; a request that does not start\n"
     "  with 0xF0 and end with 0xF7, with bytes no entry writes, entries over one another or\n"
     "  outside it, or a checksum over bytes it cannot cover; a request that is a channel\n"
     "  message of the wrong length; a prompt naming a field to carry its answer that does\n"
     "  not exist or that no layout entry carries.\n"
     "Warnings are what loads but looks wrong:\n"
     "  blank lines and text before the first section; texts, names, extensions and widths\n"
     "  cut to their limits; a field given twice; fields no layout entry reads or writes;\n"
     "  a field too narrow for its values; literals off the screen's edge or under fields,\n"
     "  brackets or other literals; missing messages and messages longer than the line; a\n"
     "  value list placed off the screen, that scrolls or covers its own field; a name given\n"
     "  twice in a list; list values outside the field's range; a list on a text field; a\n"
     "  list shared from a field that shares one itself; no .FILE line; a checksum range\n"
     "  that is empty or holds the message's first or last byte, or a nibble checksum range\n"
     "  of an odd number of bytes; list names that read as another value's number; a\n"
     "  request that is no System Exclusive message (what it sends is told).\n"
     "Exit status: 0 no template has an error; 1 one has, or cannot be read; 2 wrong\n"
     "arguments.\n",
     {{}, {}},
     run_check},
    {"show",
     "show TEMPLATE PATCH [--slot N] [--json | --screen]",
     "Every field of the patch as the editing screen shows it: its number, its stored\n"
     "value, what the screen shows (the name of the value where the field has a list)\n"
     "and its help text. --json gives the same as JSON (UTF-8), with each field's label\n"
     "(the words the screen puts beside it where they tell it from every other field,\n"
     "else its help), its name (that label, which set takes; null where there is none),\n"
     "its range ([min, max], null for none) and its list (value and name of each entry,\n"
     "null for none), and the patch named as given; --screen prints the 80x25 editing\n"
     "screen as the editor paints it with the patch open. A file that holds several\n"
     "patches of the template (a bank) is refused unless --slot N chooses one. A\n"
     "template that kelvo check finds errors in is not shown.\n"
     "Exit status: 0 done; 1 the template or the patch could not be read, or the\n"
     "template has errors; 2 wrong arguments.\n",
     {{"--json", "--screen"}, {"--slot"}},
     run_show},
    {"set",
     "set TEMPLATE PATCH [--slot N] FIELD=VALUE... [-o OUT]",
     "Enters each VALUE into the field FIELD as the editing screen takes it: a\n"
     "number in the field's range (and in its list, where it has one), one of the names\n"
     "of its list (as written, or ignoring case and the blanks around it), or a text of\n"
     "at most the field's width. FIELD is the field's number, or its name: the label the\n"
     "screen gives it, as show --json tells it (\"Algorithm\", a grid's row and column\n"
     "\"EG rate 1 OP3\", a block's heading and label \"Filter (TVF): Keyfollow\"), in any\n"
     "case; a name that several fields could have is refused with their names. Then\n"
     "packs the patch with its checksums and saves it over PATCH, or to OUT, replacing\n"
     "the file only once the new one is complete. With no FIELD=VALUE the patch is\n"
     "packed as it is. A value the field does not take is told with the reason, and\n"
     "nothing is written. A file that holds several patches of the template (a bank) is\n"
     "refused unless --slot N chooses one; the patch then goes back into that slot, and\n"
     "every other byte of the file stays as it was, as it does for a patch saved beside\n"
     "other messages.\n"
     "Exit status: 0 saved; 1 a file could not be read or written; 2 wrong arguments\n"
     "(a field name that names no field, -o given twice); 3 a value was refused.\n",
     {{}, {"-o", "--slot"}},
     run_set},
    {"play",
     "play TEMPLATE PATCH [--slot N] [-o OUT.wav] [--notes NOTES]",
     "Plays the patch as the built-in instrument sounds it (a DX7 single voice, through\n"
     "the hexter engine): the phrase the instrument plays when it records, or NOTES,\n"
     "into OUT.wav (16-bit, 44100 Hz) or on the sound device (ALSA default). A PATCH\n"
     "that holds several patches of the template (a bank) is played from slot N.\n"
     "NOTES is a comma-separated list of NAME:LENGTH. NAME is a note (C4 is middle C;\n"
     "C#4 or Db4 a sharp or flat; octaves -1 to 9), notes joined with + for a chord\n"
     "(C4+E4+G4), or r for a rest; LENGTH is a share of a whole note (1/4, 3/8, 1),\n"
     "at 120 beats a minute: --notes C4:1/4,E4:1/4,G4:1/2,r:1/4,C4+E4+G4:1\n"
     "Exit status: 0 played; 1 a file could not be read or written, or no sound device;\n"
     "2 wrong arguments; 8 no sound engine for this instrument (not a DX7 voice, or\n"
     "the hexter package missing).\n",
     {{}, {"-o", "--notes", "--slot"}},
     run_play},
    {"receive",
     "receive TEMPLATE OUT [ANSWER...]",
     "Asks the instrument for a patch with the template's dump request, as Alt-F9 does,\n"
     "and saves the reply to OUT. The ANSWERs fill the request's prompts in order (run\n"
     "without them to see the prompts). The far end is what KELVO_MIDI names, the\n"
     "built-in instrument by default. While the reply comes in, its progress is shown\n"
     "on standard error when that is a terminal.\n",
     {{}, {}},
     run_receive},
    {"send",
     "send TEMPLATE PATCH",
     "Sends the patch to the instrument, packed with its checksums, as Alt-F10 does,\n"
     "through the far end that KELVO_MIDI names.\n",
     {{}, {}},
     run_send},
    {"bank list",
     "bank list TEMPLATE FILE [--json]",
     "The slots of a library file, or of any file of MIDI messages, as the template reads\n"
     "them: every bank message of the template unpacked into its slots and every single of\n"
     "the template a slot, in file order, each with its number (from 1) and its name; then\n"
     "how many other messages were passed over. --json gives an object with \"slots\", a\n"
     "list of {\"slot\": N, \"name\": \"...\"}, and \"skipped\", the count passed over.\n"
     "Exit status: 0 done; 1 a file could not be read; 2 wrong arguments.\n",
     {{"--json"}, {}},
     run_bank_list},
    {"bank extract",
     "bank extract TEMPLATE FILE SLOT -o OUT",
     "Takes slot SLOT (from 1) of FILE out as a single patch of the template, its slot\n"
     "number and checksums written, and saves it to OUT.\n"
     "Exit status: 0 saved; 1 a file could not be read or written; 2 wrong arguments or\n"
     "no such slot.\n",
     {{}, {"-o"}},
     run_bank_extract},
    {"bank merge",
     "bank merge TEMPLATE FILE SLOT PATCH [-o OUT]",
     "Puts the single patch of PATCH into slot SLOT of FILE: the slot's bytes, its number\n"
     "and the checksums that cover them change, every other byte of the file stays as it\n"
     "was. Saved over FILE, or to OUT.\n"
     "Exit status: 0 saved; 1 a file could not be read or written, or PATCH is not one\n"
     "patch of the template; 2 wrong arguments or no such slot.\n",
     {{}, {"-o"}},
     run_bank_merge},
    {"bank create",
     "bank create TEMPLATE PATCH -o OUT",
     "A new library whose every slot holds the patch of PATCH, with the slot numbers and\n"
     "checksums right, laid out as the instrument sends a bank; saved to OUT.\n"
     "Exit status: 0 saved; 1 a file could not be read or written, the template describes\n"
     "no bank or PATCH is not one patch of it; 2 wrong arguments.\n",
     {{}, {"-o"}},
     run_bank_create},
    {"bank receive",
     "bank receive TEMPLATE OUT [ANSWER...]",
     "Asks the instrument for its whole bank with the template's bank request (one\n"
     "request, or one a slot on one opening of the card) and saves it to OUT as a\n"
     "library. The ANSWERs fill the request's prompts in order, each question once (run\n"
     "without them to see the prompts). Progress is shown on standard error when that is\n"
     "a terminal; Ctrl-C stops it and nothing is saved.\n",
     {{}, {}},
     run_bank_receive},
    {"bank send",
     "bank send TEMPLATE FILE",
     "Sends the library FILE to the instrument: its bank messages, or each single with\n"
     "the message that stores it in its slot, paced at MIDI's wire speed. Other messages\n"
     "of the file are not sent.\n",
     {{}, {}},
     run_bank_send},
    {"ports",
     "ports",
     "Lists the MIDI ports this machine has, one a line: the path to give as KELVO_MIDI,\n"
     "then what it is. ALSA raw MIDI ports (/dev/snd/midiC*D*) come with their card's\n"
     "and port's names; other MIDI device nodes (/dev/midi*, /dev/umidi*) and the USB\n"
     "and serial lines that exist (/dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*) follow.\n"
     "Exit status: 0 listed; 4 \"No MIDI port found.\".\n",
     {{}, {}},
     run_ports},
};

// Null until run_command_line has found the row, and set before the arguments are parsed, so
// usage_error knows whether to show one synopsis or all of them.
const subcommand* running = nullptr;

// Returns a pointer into the table, which lasts as long as the program, so `running` can keep it.
// Only an exact match counts, letter case included, and no match gives null.
const subcommand* find(const char* name)
{
    for (const subcommand& c : subcommands)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// The stream is the caller's choice: standard output when help was asked for, standard error when
// the usage goes with a mistake.
void print_usage(FILE* out)
{
    std::fprintf(out, "Usage: kelvo                the full-screen editor\n");
    for (const subcommand& c : subcommands)
        std::fprintf(out, "       kelvo %s\n", c.synopsis);
    std::fprintf(out, "       kelvo [SUBCOMMAND] --help\n");
    std::fprintf(out, "       kelvo --version\n");
}

void print_help()
{
    print_usage(stdout);
    std::printf(
        "\nWithout arguments the program is the patch editor. The subcommands work on the\n"
        "same templates, patch files and instrument without the screen. TEMPLATE is a\n"
        "template file, or a name the editor's F7 finds (dx7 finds the shipped DX7.TEM);\n"
        "PATCH and OUT are file paths, taken as they stand; - is standard input for a\n"
        "PATCH and standard output for an OUT (and for PATCH of set without -o). Failures\n"
        "to open a file say the system's reason. Results go to standard output, errors to\n"
        "standard error; output that cannot be written (a full disk) is told there too,\n"
        "and a subcommand that would have ended with 0 then ends with 1.\n");
    // Taken from the table, so a new row shows up here with no change to this function.
    for (const subcommand& c : subcommands)
        std::printf("\nkelvo %s\n%s", c.synopsis, c.help);
    std::printf("\n%s", transfer_statuses);
}

void print_subcommand_help(const subcommand& c)
{
    std::printf("Usage: kelvo %s\n\n%s", c.synopsis, c.help);
    // The row is known by its function, not its name; a further subcommand that sends or receives
    // must be added to this test for its help to tell the statuses.
    if (c.run == run_receive || c.run == run_send || c.run == run_bank_receive ||
        c.run == run_bank_send)
        std::printf("%s", transfer_statuses);
}

bool asks_help(int argc, char** argv)
{
    // Looks only as far as "--", because later words are operands: "set T P -- --help" asks for no
    // help. With argc 0 nothing in argv is read.
    for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

}  // namespace

// Tells the mistake and gives the usage status back, so a caller can end with `return
// usage_error(...)` in one step.
int usage_error(const std::string& text)
{
    std::fprintf(stderr, "kelvo: %s\n", text.c_str());
    // Once a subcommand is known its own synopsis is enough; before that, as for an unknown
    // subcommand, the whole list is shown.
    if (running != nullptr)
        std::fprintf(stderr, "Usage: kelvo %s\n", running->synopsis);
    else
        print_usage(stderr);
    return exit_status::usage;
}

// Standard output is buffered, so a write that fails (a full disk) may only show when it is
// flushed at the end: the subcommand's result is not the whole story until then.
int output_written(int status)
{
    // Cleared so that a leftover value is not told as the reason. When an earlier write failed and
    // the flush now succeeds, ferror still shows the failure but errno may stay 0, and the message
    // then goes without a reason.
    errno = 0;
    // Both tests are needed: fflush reports on what is still held, ferror on what failed along the
    // way.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    // Taken before complain, whose own output could change errno.
    const int why = errno;
    complain(std::string("standard output could not be written") +
             (why != 0 ? std::string(": ") + std::strerror(why) : std::string()));
    // Only a success is turned into a failure; a status that already tells of an error, such as
    // the one for wrong arguments, is kept.
    return status == exit_status::ok ? exit_status::failed : status;
}

int run_command_line(int argc, char** argv)
{
    // There must be at least one word after the program's name: argv[1] is used at once in the
    // comparisons below.
    const char* word = argv[1];
    // These words count here only in first place; after a subcommand, --help and -h are handled
    // further down for that row alone.
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
        print_help();
        return exit_status::ok;
    }
    if (std::strcmp(word, "--version") == 0) {
        std::printf("kelvo %s\n", KELVO_VERSION);
        return exit_status::ok;
    }
    // The bank's subcommands are two words, "bank list" and the like; "bank" alone, or with
    // --help, tells all four.
    std::string two_words = word;
    // The argc test comes first so that argv[2] exists when asks_help reads it. Only that one word
    // is looked at: "bank --help" is answered here, while "bank list --help" goes on to the row of
    // "bank list".
    if (two_words == "bank" && (argc == 2 || asks_help(1, argv + 2))) {
        // The blank in "bank " keeps out a row whose name merely begins with those four letters.
        for (const subcommand& b : subcommands)
            if (std::strncmp(b.name, "bank ", 5) == 0)
                std::printf("%sUsage: kelvo %s\n\n%s", &b == subcommands ? "" : "\n", b.synopsis,
                            b.help);
        // The same text serves both cases, but "bank" alone lacks its second word and so counts as
        // a mistake.
        return argc == 2 ? exit_status::usage : exit_status::ok;
    }
    // A word with a dash is not joined, so "bank --json" is looked up as plain "bank" and told as
    // an unknown subcommand.
    if (two_words == "bank" && argc > 2 && argv[2][0] != '-') {
        two_words += std::string(" ") + argv[2];
        // word now points into two_words, so two_words must stay alive and unchanged until the
        // last use of word.
        word = two_words.c_str();
        // Dropping one leading word lets both forms share the code below: for "kelvo bank list T
        // F" argc goes from 5 to 4 and argv + 2 is at T, just as it is for "kelvo show T P".
        --argc;
        ++argv;
    }
    const subcommand* c = find(word);
    if (c == nullptr)
        return usage_error(word[0] == '-' ? std::string("unknown option ") + word
                                          : std::string("unknown subcommand ") + word);
    running = c;
    // Asked before parsing, so help is given even when the other words are wrong; it also wins
    // where --help stands as an option's value, as in "-o --help".
    if (asks_help(argc - 2, argv + 2)) {
        print_subcommand_help(*c);
        return exit_status::ok;
    }
    Arguments a = parse_arguments(argc - 2, argv + 2, c->options);
    // The rest of `a` is incomplete after an error, since parsing stops there, so nothing is run
    // with it.
    if (!a.error.empty())
        return usage_error(a.error);
    return c->run(a);
}

}  // namespace cli

// The subcommand runs to its end first, and only then is standard output flushed and a failure of
// it worked into the status that is returned.
int kelvo_command_line(int argc, char** argv)
{
    // Output for a file or a pipe is held until the end, where a write that fails is told with
    // its reason: a flush on the way, when the buffer fills, would leave its error behind with
    // nobody to tell it. No subcommand writes a megabyte.
    static char held[1 << 20];
    // Must come before anything is printed, as setvbuf has to precede other use of the stream. The
    // buffer is static because stdout goes on using it after this function has returned. A
    // terminal keeps its usual buffering, so results are not held back from a user who watches.
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, held, _IOFBF, sizeof held);
    return cli::output_written(cli::run_command_line(argc, argv));
}
