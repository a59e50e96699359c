// A template built by hand for the editing screen's tests, and a fixture that runs the kit on
// the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/state.h"
#include "template/template_struct.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

// Fields, literals, messages and value tables added one by one; record() hands out the
// template_struct with its arrays pointing at them, numbered from 1 as a loaded template is.
class TestTemplate {
public:
    TestTemplate(const TestTemplate&) = delete;
    TestTemplate& operator=(const TestTemplate&) = delete;
    TestTemplate()
    {
        std::strcpy(t_.template_file_name, "*NONE");
        std::strcpy(t_.patch_file_name, "*NONE");
        t_.video = colour;
        t_.template_loaded = 1;
    }

    // The colour set, spelled out so that the tests read their attributes from one place.
    static constexpr video_struct colour{1, 0x0A, 0x0F, 0x70, 0x09, 0x09, 0x0E, 0x0C};

    int literal(int row, int col, const char* text)
    {
        literal_struct l{};
        l.lr = static_cast<int8_t>(row);
        l.lc = static_cast<int8_t>(col);
        std::snprintf(l.lt, sizeof l.lt, "%s", text);
        literals_.push_back(l);
        return static_cast<int>(literals_.size()) - 1;
    }

    int message(const char* text)
    {
        message_struct m{};
        std::snprintf(m.mt, sizeof m.mt, "%s", text);
        messages_.push_back(m);
        return static_cast<int>(messages_.size()) - 1;
    }

    // A number field ("D") by default; returns its number.
    int field(int row, int col, int length, char type = 'D', int fnum = 0)
    {
        screen_field_struct f{};
        f.fr = static_cast<int8_t>(row);
        f.fc = static_cast<int8_t>(col);
        f.ft = static_cast<int8_t>(type);
        f.fl = static_cast<int16_t>(length);
        f.fnum = static_cast<int16_t>(fnum);
        fields_.push_back(f);
        return static_cast<int>(fields_.size()) - 1;
    }

    // A position that no field line filled.
    int hidden() { return field(0, 0, 0); }

    screen_field_struct& at(int n) { return fields_[static_cast<size_t>(n)]; }

    void text(int n, const char* value)
    {
        std::snprintf(at(n).falp, sizeof at(n).falp, "%s", value);
    }

    void range(int n, int lo, int hi)
    {
        at(n).fmn = static_cast<int16_t>(lo);
        at(n).fmx = static_cast<int16_t>(hi);
    }

    void messages(int n, int fp1, int fp2)
    {
        at(n).fp1 = static_cast<int16_t>(fp1);
        at(n).fp2 = static_cast<int16_t>(fp2);
    }

    // Gives field `n` a value table, its list to open at (row, col).
    void table(int n, std::vector<std::pair<std::string, int>> entries, int row = 5, int col = 40)
    {
        Table& tab = tables_.emplace_back();
        for (auto& [name, value] : entries) {
            tab.names.push_back(name);
            tab.values.push_back(static_cast<int16_t>(value));
        }
        for (std::string& name : tab.names)
            tab.name_ptrs.push_back(name.data());
        tab.name_ptrs.push_back(nullptr);
        tab.valid.vn = static_cast<int16_t>(entries.size());
        tab.valid.vt = tab.name_ptrs.data();
        tab.valid.vv = tab.values.data();
        at(n).fv = &tab.valid;
        at(n).fvr = static_cast<int8_t>(row);
        at(n).fvc = static_cast<int8_t>(col);
    }

    template_struct* record()
    {
        t_.lsa = literals_.data();
        t_.lcnt = static_cast<int16_t>(literals_.size() - 1);
        t_.fsa = fields_.data();
        t_.fcnt = static_cast<int16_t>(fields_.size() - 1);
        t_.msa = messages_.data();
        t_.mcnt = static_cast<int16_t>(messages_.size() - 1);
        return &t_;
    }

private:
    struct Table {
        std::vector<std::string> names;
        std::vector<char*> name_ptrs;
        std::vector<int16_t> values;
        valid_struct valid{};
    };
    template_struct t_{};
    std::vector<literal_struct> literals_{1};
    std::vector<screen_field_struct> fields_{1};
    std::vector<message_struct> messages_{1};
    std::deque<Table> tables_;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vSetBackend(&backend);
        vInit();
        screen::clicked_field = 0;
    }
    void TearDown() override { vExit(); }

    // Paints the whole editing screen as the shell does after a patch is opened.
    template_struct* paint() { return paint(tt); }
    template_struct* paint(TestTemplate& which)
    {
        template_struct* t = which.record();
        kE_display_literals(t);
        kE_display_fields(t);
        return t;
    }

    std::string line(int row)
    {
        vRefresh();
        return backend.line(row);
    }
    // `count` characters of `row` from `col`, as code page 437 bytes.
    std::string cells(int row, int col, int count)
    {
        vRefresh();
        std::string s;
        for (int c = col; c < col + count && c < 80; ++c)
            s += static_cast<char>(backend.ch(row, c));
        return s;
    }
    int attr_at(int row, int col)
    {
        vRefresh();
        return backend.attr(row, col);
    }
    std::pair<int, int> cursor() const { return {v_real_row, v_real_col}; }

    ui::HeadlessBackend backend;
    TestTemplate tt;
};
