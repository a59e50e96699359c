// The real program with a pseudo-terminal as the card's cable and this test at its far side:
// a patch that MIDI cannot carry never reaches the cable, and the user is told; a patch that
// it can carry arrives whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/editor_session.h"
#include "tests/support/dx7_voice.h"

namespace {

using namespace kelvo_e2e;

// The far side of the cable, held by the test.
class FarSide {
public:
    FarSide()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && (grantpt(master_) != 0 || unlockpt(master_) != 0)) {
            close(master_);
            master_ = -1;
        }
        if (master_ >= 0)
            path_ = ptsname(master_);
    }
    ~FarSide()
    {
        if (master_ >= 0)
            close(master_);
    }
    FarSide(const FarSide&) = delete;
    FarSide& operator=(const FarSide&) = delete;

    const std::string& path() const { return path_; }

    // What has crossed the cable, read until `count` bytes came or `ms` passed without one.
    std::vector<unsigned char> heard(size_t count, int ms)
    {
        std::vector<unsigned char> got;
        while (master_ >= 0 && got.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, ms) != 1 || (p.revents & POLLIN) == 0)
                break;
            unsigned char buf[512];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

private:
    int master_ = -1;
    std::string path_;
};

// The far side is a base of its own so that it is open before the editor starts on its path.
class UncarriableTest : public FarSide, public EditorTest {
protected:
    UncarriableTest() : EditorTest(path()) {}
};

TEST_F(UncarriableTest, ADx7WithNoPatchYetSendsNothingAndSaysWhy)
{
    ASSERT_FALSE(path().empty());
    write_file("FIRST.SYX", kelvo_test::dx7_voice("FIRST SENT"));
    load_template("dx7", "DX7.TEM");

    term.keys("M-F10");
    ASSERT_TRUE(term.shows("No patch to send: open one with F9 or receive one with Alt-F9."))
        << term.screen();
    EXPECT_TRUE(heard(1, 300).empty());
    term.keys("Enter");
    ASSERT_TRUE(term.stops_showing("No patch to send")) << term.screen();

    // A voice that MIDI can carry crosses whole, the same way.
    open_patch("first", "FIRST.SYX");
    term.keys("M-F10");
    EXPECT_EQ(heard(163, 10000), kelvo_test::dx7_voice("FIRST SENT"));
    EXPECT_EQ(term.screen().find("cannot carry"), std::string::npos) << term.screen();
}

}  // namespace
