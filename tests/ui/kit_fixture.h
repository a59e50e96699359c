// A kit on the headless backend, fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vSetBackend(&hb);
        vSetIdle(nullptr);
        vInit();
    }
    void TearDown() override
    {
        vExit();
        vSetBackend(nullptr);
    }

    // The text of `row` from `col`, `n` glyphs long (UTF-8).
    std::string text(int row, int col, int n) const
    {
        std::string out;
        for (int c = col; c < col + n && c < 80; ++c)
            out += glyph(hb.ch(row, c));
        return out;
    }
    static std::string glyph(uint8_t ch);

    // The row and column of the first cell holding `s` (ASCII), or {-1, -1}.
    std::pair<int, int> find(const std::string& s) const
    {
        for (int r = 0; r < 25; ++r) {
            std::string row;
            for (int c = 0; c < 80; ++c)
                row += static_cast<char>(hb.ch(r, c));
            size_t at = row.find(s);
            if (at != std::string::npos)
                return {r, static_cast<int>(at)};
        }
        return {-1, -1};
    }

    ui::HeadlessBackend hb;
};

#include "ui/cp437.h"
inline std::string KitTest::glyph(uint8_t ch) { return ui::cp437_utf8(ch); }
