// What `kelvo check` finds in one template, and the lines of the file that each item of the
// loaded record came from, so that every finding names the line an author has to change.
#pragma once

#include <string>
#include <vector>

#include "template/template_struct.h"

namespace check {

enum class severity { warning, error };

struct finding {
    int line;
    severity level;
    std::string text;
};

class findings {
public:
    void error(int line, std::string text);
    void warning(int line, std::string text);
    // In line order; findings of one line in the order they were made.
    std::vector<finding> sorted() const;

private:
    std::vector<finding> list_;
};

// The line each item of the record was read from, 0 where none was; indexed by the item's
// position in its array (fields and messages by their numbers).
struct item_lines {
    std::vector<int> literal, field, message, record, dump_request;
    std::vector<int> valid;  // the @VALID line of each field
    std::vector<int> range;  // the @RANGE line of each field
    int section[7] = {};     // the first keyword line of each section
    int file = 0;            // the last .FILE line, and the length it gives
    int file_length = 0;
    int record_length = 0;  // the last @LENGTH of .RECORD, and its length
    int record_length_value = 0;
    int dump_request_length = 0;                 // the last @LENGTH of .DUMPREQ
    std::vector<std::string> dump_request_text;  // each dump request entry's line as read

    // The line of a vector's item, 0 when there is none.
    static int of(const std::vector<int>& lines, int index);
};

// printf into a string; the format is always the program's own.
std::string say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The checks on the loaded record.
void check_image(const template_struct& t, const item_lines& lines, findings& out);
void check_screen(const template_struct& t, const item_lines& lines, findings& out);
void check_dump_request(const template_struct& t, const item_lines& lines, findings& out);
// The values a number field can take against what its layout entries hold, and list names
// that read as another value's number.
void check_field_bits(const template_struct& t, const item_lines& lines, findings& out);
void check_numeric_names(const template_struct& t, const item_lines& lines, findings& out);
// The bank section and the bank request.
void check_bank(const template_struct& t, const item_lines& lines, findings& out);

}  // namespace check
