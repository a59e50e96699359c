// A subcommand's words after its name: the operands in order, the flags given and the values of
// the options that take one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct Arguments {
    std::vector<std::string> operands;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
    std::string error;  // empty when the words made sense
};

// What a subcommand takes: flags (--json) and options followed by a value (-o OUT). A word
// that starts with '-' and is neither is an error, except a negative number, which is an
// operand (an answer to a prompt may be one); "--" makes every later word an operand.
struct Options {
    std::set<std::string> flags;
    std::set<std::string> with_value;
};

Arguments parse_arguments(int argc, char** argv, const Options& options);

}  // namespace cli
