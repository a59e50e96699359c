/*
 * Sorts a subcommand's words in one pass into operands, flags and option values by the sets the
 * caller gives, and stops at the first mistake with `error` set, which a caller must test before
 * it uses the rest.
 */
#include "cli/arguments.h"

namespace cli {

namespace {

// "-5" is one, while "-", "-1.5" and "-x" are not.
bool negative_number(const std::string& word)
{
    if (word.size() < 2 || word[0] != '-')
        return false;
    for (size_t i = 1; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    return true;
}

}  // namespace

Arguments parse_arguments(int argc, char** argv, const Options& options)
{
    Arguments a;
    bool only_operands = false;
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
        if (only_operands || word.empty() || word[0] != '-' || word == "-" ||
            negative_number(word)) {
            a.operands.push_back(word);
        } else if (word == "--") {
            only_operands = true;
        } else if (options.flags.count(word) != 0) {
            a.flags.insert(word);
        } else if (options.with_value.count(word) != 0) {
            if (i + 1 >= argc) {
                a.error = word + " needs a value";
                return a;
            }
            // Which of two values was meant cannot be told: a script that gives two has a
            // mistake in it.
            if (a.values.count(word) != 0) {
                a.error = word + " is given twice";
                return a;
            }
            // The next word is taken whatever it looks like, so "-o --json" gives -o the value
            // "--json" and sets no flag.
            a.values[word] = argv[++i];
        } else {
            a.error = "unknown option " + word;
            return a;
        }
    }
    return a;
}

}  // namespace cli
