// The subcommands, each in its own file, and what they share for telling a wrong word.
#pragma once

#include <string>

#include "cli/arguments.h"

namespace cli {

int run_check(const Arguments& a);
int run_show(const Arguments& a);
int run_set(const Arguments& a);
int run_play(const Arguments& a);
int run_receive(const Arguments& a);
int run_send(const Arguments& a);
int run_bank_list(const Arguments& a);
int run_bank_extract(const Arguments& a);
int run_bank_merge(const Arguments& a);
int run_bank_create(const Arguments& a);
int run_bank_receive(const Arguments& a);
int run_bank_send(const Arguments& a);
int run_ports(const Arguments& a);

// Tells `text` and the running subcommand's usage on standard error; returns the status of a
// usage error.
int usage_error(const std::string& text);

}  // namespace cli
