// Small templates and the record each must give.
#include <functional>

#include "tests/template/template_files.h"

namespace {

using check_fn = std::function<void(const template_struct&, const std::vector<std::string>&)>;

struct Case {
    const char* what;
    std::string text;
    check_fn check;
    int display_class = 1;
};

const char* section_line(const std::vector<std::string>& p, size_t i)
{
    return i < p.size() ? p[i].c_str() : "";
}

std::string long_list(int pairs)
{
    std::string s = "@VALID 1,1,0";
    for (int i = 0; i < pairs; i++) {
        s += "," + std::to_string(i) + ",\"v" + std::to_string(i) + "\"";
        if (i % 5 == 4 && i + 1 < pairs)
            s += "-\n";  // five pairs a line
        else if (i % 5 == 4)
            s += "\n";
    }
    return s + "\n";
}

const Case cases[] = {
    {"only comments", "; nothing\n more nothing\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.lcnt + t.fcnt + t.mcnt + t.rcnt + t.dcnt, 0);
         EXPECT_EQ(t.dump_req_ptr, nullptr);
         EXPECT_NE(t.patch_ptr, nullptr);
     }},
    {"keyword with a trailing space closes the section",
     ".FIELDS\n1,3,20,A,10,1\n.FIELDS \n2,3,20,A,10,1\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.fcnt, 1); }},
    {"lower-case keyword is no keyword", ".literals\n3,3,\"x\"\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.lcnt, 0); }},
    {"keyword on a last line without line end", ".FIELDS\n1,3,20,A,10,1\n.FIELDS",
     [](const template_struct& t, auto& p) {
         EXPECT_EQ(t.fcnt, 1);
         EXPECT_EQ(p.size(), 3u);
     }},
    {"empty line in literals and record gives an empty position",
     ".LITERALS\n3,3,\"a\"\n\n.RECORD\n\n0,CO,1,240\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.lcnt, 2);
         EXPECT_STREQ(t.lsa[1].lt, "a");
         EXPECT_STREQ(t.lsa[2].lt, "");
         EXPECT_EQ(t.rcnt, 2);
         EXPECT_STREQ(t.rsa[1].rt, "CO");
         EXPECT_STREQ(t.rsa[2].rt, "");
     }},
    {"empty line in fields and messages is ignored", ".FIELDS\n\n.MESSAGES\n\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fcnt, 0);
         EXPECT_EQ(t.mcnt, 0);
     }},
    {"type must follow its comma; six items needed",
     ".FIELDS\n1,2,3, A,5,1\n2,2,3,A,5\n3,4,3,D,2,1\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fcnt, 3);
         EXPECT_EQ(t.fsa[1].fr, 0);
         EXPECT_EQ(t.fsa[2].fr, 0);
         EXPECT_EQ(t.fsa[3].fr, 3);
     }},
    {"fields 1, 2 and 5", ".FIELDS\n1,3,1,D,1,1\n2,3,5,D,1,1\n5,3,9,D,1,1\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fcnt, 5);
         EXPECT_EQ(t.fsa[3].fr, 0);
         EXPECT_EQ(t.fsa[4].fr, 0);
         EXPECT_EQ(t.fsa[5].fc, 8);
     }},
    {"four literal lines, one malformed", ".LITERALS\n2,1,\"a\"\n2,1,b\n3,1,\"c\"\n4,1,\"d\"\n",
     [](const template_struct& t, auto&) {
         ASSERT_EQ(t.lcnt, 4);
         EXPECT_STREQ(t.lsa[1].lt, "a");
         EXPECT_STREQ(t.lsa[2].lt, "c");
         EXPECT_STREQ(t.lsa[3].lt, "d");
         EXPECT_EQ(t.lsa[4].lr, 0);
         EXPECT_EQ(t.lsa[4].lc, 0);
         EXPECT_STREQ(t.lsa[4].lt, "");
     }},
    {"field numbered 0 is ignored", ".FIELDS\n0,3,1,D,1,1\n@RANGE 1,2\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fcnt, 0);
         EXPECT_EQ(t.fsa[0].fr, 0);
         EXPECT_EQ(t.fsa[0].fmx, 2);  // the range lands on the unused position 0
     }},
    {"two fields sections report twice", ".FIELDS\n.MESSAGES\n.FIELDS\n",
     [](const template_struct&, auto& p) {
         EXPECT_STREQ(section_line(p, 2), "   Processing Fields...");
         EXPECT_STREQ(section_line(p, 3), "   Processing Messages...");
         EXPECT_STREQ(section_line(p, 4), "   Processing Fields...");
     }},
    {"a field given twice takes the later line",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,0,\"a\"\n1,4,2,A,30,2,3\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fsa[1].fr, 3);
         EXPECT_EQ(t.fsa[1].ft, 'A');
         EXPECT_EQ(t.fsa[1].fl, 20);  // wider fields are limited to 20
         EXPECT_EQ(t.fsa[1].fp2, 3);
         EXPECT_EQ(t.fsa[1].fv, nullptr);
     }},
    {"message numbers", ".MESSAGES\n0,\"zero\"\n2,\"two\"\n2,\"again\"\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.mcnt, 2);
         EXPECT_STREQ(t.msa[1].mt, "");
         EXPECT_STREQ(t.msa[2].mt, "again");
     }},
    {"long texts keep their first 79 characters",
     ".LITERALS\n1,1,\"" + std::string(100, 'x') + "\n.MESSAGES\n1,\"" + std::string(90, 'y') +
         "\"\n",
     [](const template_struct& t, auto&) {
         // The literal line is cut at the 99th character by the read itself.
         EXPECT_EQ(std::string(t.lsa[1].lt), std::string(79, 'x'));
         EXPECT_EQ(std::string(t.msa[1].mt), std::string(79, 'y'));
     }},
    {"an unclosed literal runs to the line end", ".LITERALS\n1,1,\"open\n",
     [](const template_struct& t, auto&) { EXPECT_STREQ(t.lsa[1].lt, "open\n"); }},
    {"record offsets above 32767 reject the line, also where 16 bits would fold them small",
     ".RECORD\n40000,CO,1,1\n3,HX,1,2,4,5,6\n70000,CO,1,1\n32767,CO,1,1\n32768,CO,1,1\n",
     [](const template_struct& t, auto&) {
         ASSERT_EQ(t.rcnt, 5);
         EXPECT_EQ(t.rsa[1].ro, 3);
         EXPECT_EQ(t.rsa[1].rd2, 4);
         EXPECT_EQ(t.rsa[1].rd4, 6);
         EXPECT_EQ(t.rsa[2].ro, 32767);
         for (int i = 3; i <= 5; i++)
             EXPECT_STREQ(t.rsa[i].rt, "");
     }},
    {"file line", ".FILE\n16,syn1 x\n.FILE\n32\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 32);
         EXPECT_STREQ(t.default_extension, "syn");
         EXPECT_EQ(t.patch_capacity, 32);
     }},
    {"file length longer than the record length", ".FILE\n30,SYN\n.RECORD\n@LENGTH 20\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 20);  // the last of the two
         EXPECT_EQ(t.patch_capacity, 30);
     }},
    {"record length longer than the file length", ".RECORD\n@LENGTH 40\n.FILE\n30,SYN\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 30);
         EXPECT_EQ(t.patch_capacity, 40);
     }},
    {"length outside record and dump request does nothing", ".FIELDS\n@LENGTH 64\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 0);
         EXPECT_EQ(t.dump_req_lng, 0);
     }},
    {"a length above 32767 gives no image bytes", ".RECORD\n@LENGTH 40000\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 0);
         EXPECT_EQ(t.patch_capacity, 0);
     }},
    {"dump request length 0 leaves no buffer", ".DUMPREQ\n@LENGTH 0\n0,CO,1,240\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.dcnt, 1);
         EXPECT_EQ(t.dump_req_ptr, nullptr);
     }},
    {"dump request entries",
     ".DUMPREQ\n@LENGTH 8\n2,CO,1,0x43\n7,CS,1,1,6,2,3\n\n3,HR,2,\"" + std::string(80, 'p') +
         "\",12,34,56\n5,ZZ\n",
     [](const template_struct& t, auto&) {
         ASSERT_EQ(t.dcnt, 5);
         EXPECT_EQ(t.dsa[1].dnum, 0);  // decimal only: the scan stops at the x
         EXPECT_EQ(t.dsa[1].dp, nullptr);
         const dump_req_struct& cs = t.dsa[2];
         EXPECT_EQ(cs.dof, 7);
         EXPECT_EQ(cs.dd1 * 1000 + cs.dd2 * 100 + cs.dd3 * 10 + cs.dd4, 1623);
         const dump_req_struct& empty = t.dsa[3];  // a line end alone still makes an entry
         EXPECT_EQ(empty.dof, 0);
         EXPECT_STREQ(empty.dt, "");
         ASSERT_NE(empty.dp, nullptr);
         EXPECT_STREQ(empty.dp, "");
         const dump_req_struct& hr = t.dsa[4];
         EXPECT_EQ(hr.dl, 2);
         ASSERT_NE(hr.dp, nullptr);
         EXPECT_EQ(std::string(hr.dp), std::string(79, 'p'));
         EXPECT_EQ(hr.dd1, 12);
         EXPECT_EQ(hr.dd2, 34);
         EXPECT_EQ(hr.dd3, 56);  // the field that carries the answer in the reply
         EXPECT_EQ(hr.dd4, 0);
         const dump_req_struct& bare = t.dsa[5];
         EXPECT_STREQ(bare.dt, "ZZ");
         EXPECT_STREQ(bare.dp, "");
         EXPECT_EQ(bare.dl, 0);
     }},
    {"default set of a colour display", ".LITERALS\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(std::memcmp(&t.video, &default_color_attributes, sizeof t.video), 0);
     }},
    {"default set of a monochrome display", ".LITERALS\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(std::memcmp(&t.video, &default_mono_attributes, sizeof t.video), 0);
     },
     0},
    {"video 7 on a colour display", "@VIDEO 7\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.video.vmode, 1); }},
    {"video 7 on a monochrome display", "@VIDEO 7\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.video.vmode, 0); }, 0},
    {"video 0 on a colour display", "@VIDEO 0\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(std::memcmp(&t.video, &default_mono_attributes, sizeof t.video), 0);
     }},
    {"colours before video are lost", "@COLORLIT 27\n@VIDEO 0\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.video.v_literal, 0x07); }},
    {"colours after video stay", "@VIDEO 0\n@COLORLIT 27\n",
     [](const template_struct& t, auto&) { EXPECT_EQ(t.video.v_literal, 27); }},
    {"every colour directive",
     "@COLORLIT 1\n@COLOROUT 2\n@COLORGET 3\n@COLORACT 4\n@COLORMES 5\n@COLORKEY 300\n"
     "@COLORCUR 7\n@COLORXYZ 9\n",
     [](const template_struct& t, auto&) {
         video_struct v = {1, 2, 3, 4, 7, 1, 5, 44};
         EXPECT_EQ(std::memcmp(&t.video, &v, sizeof v), 0);
     }},
    {"a keyword longer than nine characters is no keyword", "@COLORLITX 5\n@COLORCUR\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.video.v_literal, default_color_attributes.v_literal);
         EXPECT_EQ(t.video.v_cursor, 0);  // no number: 0
     }},
    {"range after a field line", ".FIELDS\n4,3,1,D,2,1,0,5,6\n@RANGE 1,99\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fsa[4].fmn, 1);
         EXPECT_EQ(t.fsa[4].fmx, 99);
     }},
    {"record length", ".RECORD\n@LENGTH 120\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.patch_lng, 120);
         EXPECT_EQ(t.patch_capacity, 120);
     }},
    {"value list", ".FIELDS\n1,3,1,D,1,1\n@VALID 10,20,0,0,\"Off\",1,\"On\"\n",
     [](const template_struct& t, auto&) {
         const screen_field_struct& f = t.fsa[1];
         ASSERT_NE(f.fv, nullptr);
         EXPECT_EQ(f.fv->vn, 2);
         EXPECT_STREQ(f.fv->vt[0], "Off");
         EXPECT_STREQ(f.fv->vt[1], "On");
         EXPECT_EQ(f.fv->vt[2], nullptr);
         EXPECT_EQ(f.fv->vv[0], 0);
         EXPECT_EQ(f.fv->vv[1], 1);
         EXPECT_EQ(f.fvr, 10);
         EXPECT_EQ(f.fvc, 20);
         EXPECT_EQ(f.fvf, 0);
     }},
    {"a list over three lines",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,0,\"a\"-\n1,\"b\",2,\"c\"-\n; 3,\"d\"\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         ASSERT_EQ(t.fsa[1].fv->vn, 4);
         EXPECT_STREQ(t.fsa[1].fv->vt[3], "d");  // a continuation line is never a comment
         EXPECT_EQ(t.fsa[1].fv->vv[3], 3);
     }},
    {"a space before the dash ends the list",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 5,40,0,1,\"One\" -\n2,\"Two\"\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         EXPECT_EQ(t.fsa[1].fv->vn, 1);
     }},
    {"the dash right after the quote continues",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 5,40,0,1,\"One\"-\n2,\"Two\"\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         EXPECT_EQ(t.fsa[1].fv->vn, 2);
         EXPECT_EQ(t.fcnt, 1);  // the continuation was never a field line
     }},
    {"shared lists, from before and after",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 5,40,3\n3,3,5,D,1,1\n@VALID 1,1,0,0,\"x\",1,\"y\"\n"
     "5,3,9,D,1,1\n@VALID 2,2,3\n7,3,9,D,1,1\n@VALID 2,2,9\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[3].fv, nullptr);
         EXPECT_EQ(t.fsa[1].fv, t.fsa[3].fv);
         EXPECT_EQ(t.fsa[1].fvf, 3);
         EXPECT_EQ(t.fsa[1].fvr, 5);
         EXPECT_EQ(t.fsa[5].fv, t.fsa[3].fv);
         EXPECT_EQ(t.fsa[7].fv, nullptr);  // field 9 does not exist
         EXPECT_EQ(t.fsa[7].fvf, 9);
     }},
    {"a share of a share is found from a lower number only",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,0,\"x\"\n2,3,1,D,1,1\n@VALID 1,1,1\n"
     "3,3,1,D,1,1\n@VALID 1,1,2\n4,3,1,D,1,1\n@VALID 1,1,5\n5,3,1,D,1,1\n@VALID 1,1,1\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fsa[3].fv, t.fsa[1].fv);
         EXPECT_EQ(t.fsa[4].fv, nullptr);
         EXPECT_EQ(t.fsa[5].fv, t.fsa[1].fv);
     }},
    {"a second list replaces the first, and a share replaces an own list",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,0,\"a\"\n@VALID 1,1,0,0,\"b\",1,\"c\"\n"
     "2,3,1,D,1,1\n@VALID 1,1,0,0,\"d\"\n@VALID 1,1,1\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         EXPECT_STREQ(t.fsa[1].fv->vt[0], "b");
         EXPECT_EQ(t.fsa[2].fv, t.fsa[1].fv);
     }},
    {"a list before any field line", "@VALID 1,1,0,0,\"a\"\n.FIELDS\n1,3,1,D,1,1\n",
     [](const template_struct& t, auto&) {
         EXPECT_NE(t.fsa[0].fv, nullptr);  // position 0 is never shown; release frees it
         EXPECT_EQ(t.fsa[1].fv, nullptr);
     }},
    {"names are cut at 20 characters; pairs without a name are dropped",
     ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,7,\"abcdefghijklmnopqrstuvwxyz\",8,9\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         ASSERT_EQ(t.fsa[1].fv->vn, 1);
         EXPECT_STREQ(t.fsa[1].fv->vt[0], "abcdefghijklmnopqrst");
     }},
    {"a list without pairs is an empty list", ".FIELDS\n1,3,1,D,1,1\n@VALID 4,5,0\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         EXPECT_EQ(t.fsa[1].fv->vn, 0);
         EXPECT_EQ(t.fsa[1].fv->vt[0], nullptr);
         EXPECT_EQ(t.fsa[1].fvr, 4);
         EXPECT_EQ(t.fsa[1].fvf, 0);
     }},
    {"lists keep 150 pairs and consume the rest",
     ".FIELDS\n1,3,1,D,1,1\n" + long_list(160) + "2,3,1,D,1,1\n",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         ASSERT_EQ(t.fsa[1].fv->vn, 150);
         EXPECT_STREQ(t.fsa[1].fv->vt[149], "v149");
         EXPECT_EQ(t.fsa[1].fv->vt[150], nullptr);
         EXPECT_EQ(t.fcnt, 2);
         EXPECT_EQ(t.fsa[2].fr, 2);
     }},
    {"a list that ends with the file", ".FIELDS\n1,3,1,D,1,1\n@VALID 1,1,0,0,\"a\"-",
     [](const template_struct& t, auto&) {
         ASSERT_NE(t.fsa[1].fv, nullptr);
         EXPECT_EQ(t.fsa[1].fv->vn, 1);
     }},
    {"CR LF line ends", ".FIELDS\r\n1,3,1,D,1,1\r\n.MESSAGES\r\n1,\"m\"\r\n",
     [](const template_struct& t, auto&) {
         EXPECT_EQ(t.fcnt, 1);
         EXPECT_STREQ(t.msa[1].mt, "m");
     }},
};

class LoaderCases : public TemplateDir {};

TEST_F(LoaderCases, EachTemplateGivesItsRecord)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load(c.text, c.display_class), 1);
        EXPECT_EQ(t_.MIDI_interrupt_address, 0x330);
        EXPECT_EQ(t_.memory_needed, 0);
        EXPECT_LE(t_.patch_lng, t_.patch_capacity);
        c.check(t_, progress);
        kT_free_template(&t_);
        EXPECT_EQ(template_alloc_live(), 0);
    }
}

}  // namespace
