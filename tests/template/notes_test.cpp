// The notes the loader tells a sink: each on the line of the file it is about, counted as an
// editor counts them (a line too long for one read is still one line), and a load with a sink
// gives the very record a load without one gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "template/template.h"
#include "template/template_notes.h"
#include "tests/support/shipped_templates.h"

namespace {

using note = std::tuple<int, template_note, int, bool>;  // line, what, index, continued

void keep(void* context, const template_notice& n)
{
    static_cast<std::vector<note>*>(context)->push_back({n.line, n.what, n.index, n.continued});
}

// Everything a load puts into the record, as text, so that two loads compare whole.
std::string describe(const template_struct& t)
{
    std::ostringstream s;
    s << t.lcnt << ' ' << t.fcnt << ' ' << t.mcnt << ' ' << t.rcnt << ' ' << t.dcnt << ' '
      << t.patch_lng << ' ' << t.patch_capacity << ' ' << t.dump_req_lng << ' '
      << t.default_extension << ' ' << t.memory_needed << '\n';
    for (int i = 1; i <= t.lcnt; i++)
        s << "L " << int{t.lsa[i].lr} << ',' << int{t.lsa[i].lc} << ' ' << t.lsa[i].lt << '\n';
    for (int i = 1; i <= t.fcnt; i++) {
        const screen_field_struct& f = t.fsa[i];
        s << "F " << int{f.fr} << ',' << int{f.fc} << ',' << int{f.ft} << ',' << f.fl << ','
          << f.fp1 << ',' << f.fp2 << ',' << f.fmn << ',' << f.fmx << ',' << f.fvf << ','
          << int{f.fvr} << ',' << int{f.fvc};
        if (f.fv != nullptr)
            for (int v = 0; v < f.fv->vn; v++)
                s << ' ' << f.fv->vv[v] << '=' << f.fv->vt[v];
        s << '\n';
    }
    for (int i = 1; i <= t.mcnt; i++)
        s << "M " << t.msa[i].mt << '\n';
    for (int i = 1; i <= t.rcnt; i++) {
        const record_field_struct& e = t.rsa[i];
        s << "R " << e.ro << ',' << e.rt << ',' << e.rl << ',' << e.rd1 << ',' << e.rd2 << ','
          << e.rd3 << ',' << e.rd4 << '\n';
    }
    for (int i = 1; i <= t.dcnt; i++) {
        const dump_req_struct& e = t.dsa[i];
        s << "D " << e.dof << ',' << e.dt << ',' << e.dl << ',' << e.dnum << ','
          << (e.dp != nullptr ? e.dp : "-") << ',' << e.dd1 << ',' << e.dd2 << ',' << e.dd3 << ','
          << e.dd4 << '\n';
    }
    const video_struct& v = t.video;
    s << "V " << int{v.vmode} << int{v.v_output} << int{v.v_input} << int{v.v_literal}
      << int{v.v_message} << int{v.v_command_keys} << int{v.v_cursor} << '\n';
    return s.str();
}

// Loads `text` from memory, telling `notes` when it is given; returns the record as text.
std::string load(std::string text, std::vector<note>* notes)
{
    FILE* f = fmemopen(text.data(), text.size(), "r");
    if (f == nullptr)
        return "";
    set_template_sink(notes != nullptr ? keep : nullptr, notes);
    template_struct t{};
    const int loaded = kT_load_template_stream(&t, f, nullptr, 1);
    set_template_sink(nullptr, nullptr);
    std::fclose(f);
    std::string out = loaded ? describe(t) : "not loaded";
    if (loaded)
        kT_free_template(&t);
    return out;
}

const std::string noted_template =
    "; comment\n"              // 1
    "stray\n"                  // 2
    ".LITERALS\n"              // 3
    "3,3,\"A\"\n"              // 4
    ".FIELDS \n"               // 5
    "1,3,20,A,5,1\n"           // 6
    ".FIELDS\n"                // 7
    "2,3,20,A,5,1\n"           // 8
    "@VALID 5,5,0,0,\"x\"-\n"  // 9
    "1,\"y\"\n"                // 10
    "@BOGUS 1\n"               // 11
    "; " +
    std::string(120, 'c') +
    "\n"               // 12, read in two
    "@RANGE 1,2\n"     // 13
    "0,3,20,A,5,1\n";  // 14

TEST(TemplateNotes, EachOnTheLineOfTheFile)
{
    std::vector<note> notes;
    load(noted_template, &notes);
    const std::vector<note> expected = {
        {2, template_note::outside_section, 0, false},
        {3, template_note::section, 1, false},
        {4, template_note::literal, 1, false},
        {5, template_note::not_a_keyword, 0, false},
        {6, template_note::outside_section, 0, false},
        {7, template_note::section, 2, false},
        {8, template_note::field, 2, false},
        {9, template_note::valid, 2, false},
        {11, template_note::unknown_directive, 0, false},
        {12, template_note::line_too_long, 0, false},
        {12, template_note::no_match, 0, true},
        {13, template_note::range, 2, false},
        {14, template_note::number_outside, 0, false},
    };
    EXPECT_EQ(notes, expected);
}

TEST(TemplateNotes, NoneWithoutASink)
{
    std::vector<note> notes;
    set_template_sink(keep, &notes);
    set_template_sink(nullptr, nullptr);
    load(noted_template, nullptr);
    EXPECT_TRUE(notes.empty());
}

class TemplateNotesLeaveTheRecord : public testing::TestWithParam<std::string> {};

TEST_P(TemplateNotesLeaveTheRecord, AsALoadWithoutASinkGivesIt)
{
    const std::string text =
        GetParam() == "noted" ? noted_template : kelvo_test::shipped_template_text(GetParam());
    ASSERT_FALSE(text.empty());
    std::vector<note> notes;
    const std::string with_sink = load(text, &notes);
    EXPECT_EQ(with_sink, load(text, nullptr));
    EXPECT_FALSE(notes.empty());
}

std::vector<std::string> loaded_texts()
{
    std::vector<std::string> names = kelvo_test::shipped_template_names();
    names.push_back("noted");
    return names;
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateNotesLeaveTheRecord, testing::ValuesIn(loaded_texts()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             return p.param.substr(0, p.param.find('.'));
                         });

}  // namespace
