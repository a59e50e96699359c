// The templates bench_template_load loads, of `n` layout entries: a full editing screen of
// fields (88, fewer for a smaller n), each with its literal, its message, a list of eight named
// values over two lines and its byte in the image; the image's other bytes, up to n, constant,
// as a large dump's reserved bytes are; and a dump request with one prompt. They are valid
// templates (a test has the checker find nothing in them), so that the benchmark times the
// loader on what it is made for.
#pragma once

#include <algorithm>
#include <string>

namespace bench {

// Four columns of fields on the 22 rows between the headline and the message line.
constexpr int generated_rows = 22, generated_columns = 4;
constexpr int generated_fields_at_most = generated_rows * generated_columns;

inline std::string generated_template(int n)
{
    const int fields = std::min(n, generated_fields_at_most);
    const int length = std::max(n, fields) + 2;  // the frame's first and last bytes
    std::string lit = ".LITERALS\n", fld = ".FIELDS\n", msg = ".MESSAGES\n";
    std::string rec = ".RECORD\n@LENGTH " + std::to_string(length) + "\n0,CO,1,240\n";
    for (int i = 1; i <= fields; i++) {
        std::string k = std::to_string(i);
        int row = (i - 1) % generated_rows + 2, group = (i - 1) / generated_rows;
        int col = group * 20 + 1;
        // The list opens on the other half of the screen, clear of its field.
        int list_col = group < 2 ? 50 : 3;
        lit += std::to_string(row) + "," + std::to_string(col) + ",\"Parameter " + k + "\"\n";
        fld += k + "," + std::to_string(row) + "," + std::to_string(col + 13) + ",D,3," + k +
               ",0,0,7\n";
        fld += "@VALID 5," + std::to_string(list_col) +
               ",0,0,\"Off\",1,\"Low\",2,\"Mid\",3,\"High\"-\n"
               "4,\"Top\",5,\"Max\",6,\"Peak\",7,\"Full\"\n";
        msg += k + ",\"Help text of parameter " + k + ", Off to Full\"\n";
        rec += k + ",HX,1," + k + "\n";
    }
    for (int b = fields + 1; b < length - 1; b++)
        rec += std::to_string(b) + ",CO,1,0\n";
    rec += std::to_string(length - 1) + ",CO,1,247\n";
    std::string req =
        ".DUMPREQ\n@LENGTH 5\n0,CO,1,240\n1,CO,1,67\n"
        "2,HX,1,\"Patch number\",0,127\n3,CO,1,0\n4,CO,1,247\n";
    return "; generated\n@VIDEO 1\n" + lit + fld + msg + ".FILE\n" + std::to_string(length) +
           ",GEN\n" + rec + req;
}

}  // namespace bench
