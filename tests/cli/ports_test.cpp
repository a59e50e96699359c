// kelvo ports against a folder tree laid out like a machine's /dev and /proc/asound: each port
// one a line with the path to give as KELVO_MIDI, ALSA's with their card's and port's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::kelvo;

// Each test gets its own temporary folder as the root of the tree kelvo searches, so the result
// does not depend on the ports of the machine running it. A test lays out files with node(), runs
// kelvo with rooted() and builds the paths it expects with at(). Paths are given relative to that
// root, without a leading slash.
class Ports : public testing::Test {
protected:
    cli_test::Options rooted() const
    {
        cli_test::Options o;
        o.env = {{"KELVO_PORTS_ROOT", dir.path().string()}};
        return o;
    }
    // An empty file standing for a device node.
    void node(const std::string& path) const
    {
        // Folders that already exist are no error, so several nodes can share dev/snd.
        std::filesystem::create_directories(dir.file(path).parent_path());
        dir.write(path, std::string());
    }
    std::string at(const std::string& path) const { return dir.file(path).string(); }

    kelvo_test::TempDir dir{"kelvo_ports"};
};

// Counts only lines that end in a newline: "a\nb" gives just "a", so output lacking its last
// newline comes out one line short.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

TEST_F(Ports, ListsEveryKindWithThePathToGiveAndWhatItIs)
{
    // Given out of order, and with five names that must not be listed: the control and PCM nodes,
    // tty1, null and midi without a number.
    for (const char* n :
         {"dev/snd/midiC10D0", "dev/snd/midiC1D0", "dev/snd/midiC2D1", "dev/snd/controlC1",
          "dev/snd/pcmC1D0p", "dev/midi2", "dev/umidi0.0", "dev/ttyUSB0", "dev/ttyACM1",
          "dev/ttyS10", "dev/ttyS2", "dev/tty1", "dev/null", "dev/midi"})
        node(n);
    std::filesystem::create_directories(dir.file("proc/asound/card1"));
    // Card 0 has an entry but no MIDI node, so it must not appear. Cards 2 and 10 have nodes but
    // no entry, so their lines carry numbers only. Card 1's name is the part after the dash, not
    // the identifier in brackets.
    dir.write("proc/asound/cards",
              " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
              "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
              " 1 [UMONE          ]: USB-Audio - UM-ONE\n"
              "                      Roland UM-ONE at usb-0000:00:14.0-2, full speed\n");
    // Only the first line is the port's name; the rest must not reach the listing.
    dir.write("proc/asound/card1/midi0", "UM-ONE MIDI 1\n\nOutput 0\n  Tx bytes     : 0\n");

    cli_test::Result r = kelvo({"ports"}, rooted());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    struct Line {
        std::string path;
        std::string what;
    };
    // Numbers are ordered by value: card 10 comes after card 2 and ttyS10 after ttyS2, where plain
    // text order would turn both round.
    const Line expected[] = {
        {at("dev/snd/midiC1D0"), "ALSA raw MIDI, card 1 (UM-ONE), port 0 (UM-ONE MIDI 1)"},
        {at("dev/snd/midiC2D1"), "ALSA raw MIDI, card 2, port 1"},
        {at("dev/snd/midiC10D0"), "ALSA raw MIDI, card 10, port 0"},
        {at("dev/midi2"), "MIDI device node"},
        {at("dev/umidi0.0"), "USB MIDI device node"},
        {at("dev/ttyUSB0"), "USB serial line"},
        {at("dev/ttyACM1"), "USB serial line (class-compliant device)"},
        {at("dev/ttyS2"), "serial line"},
        {at("dev/ttyS10"), "serial line"},
    };
    std::vector<std::string> lines = lines_of(r.out);
    // Ends the test on a difference, as the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), std::size(expected)) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The path first, alone in its column, as it is given to KELVO_MIDI.
        EXPECT_EQ(lines[i].rfind(expected[i].path + " ", 0), 0u);
        // Starts at the path's end and skips the padding, so whatever follows must be the
        // description and nothing more.
        EXPECT_EQ(lines[i].substr(lines[i].find_first_not_of(' ', expected[i].path.size())),
                  expected[i].what);
        // Descriptions line up: each starts in the column where the first line's does, however
        // long its own path is.
        EXPECT_EQ(lines[i].find(expected[i].what), lines[0].find("ALSA"));
    }
}

TEST_F(Ports, NoneFoundIsNoInterface)
{
    // The first pass searches an empty tree, the second one holding only a console terminal, which
    // is no MIDI port.
    for (const char* tree : {"", "dev/tty1"}) {
        SCOPED_TRACE(tree);
        if (tree[0] != '\0')
            node(tree);
        cli_test::Result r = kelvo({"ports"}, rooted());
        EXPECT_EQ(r.status, 4);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "kelvo: No MIDI port found.\n");
    }
}

TEST_F(Ports, TakesNoOperands)
{
    // The tree is empty, so a search would end with status 4; status 2 shows that the operand is
    // refused first.
    cli_test::Result r = kelvo({"ports", "extra"}, rooted());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: kelvo ports"), std::string::npos) << r.err;
}

}  // namespace
