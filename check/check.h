// `kelvo check TEMPLATE...`: loads each template with the program's own loader and reports
// what is wrong in it, line by line, before a patch is ruined by it.
#pragma once

// `argv[0]` is "check"; the rest are template files, or names the editor's template command
// would find. Returns the exit status: 0 when no template has an error, 1 when one has or
// cannot be read, 2 when no template is named.
int check_command(int argc, char** argv);
