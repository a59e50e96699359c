// The far end that KELVO_MIDI chooses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "instrument/far_end.h"
#include "instrument/raw_port.h"
#include "instrument/virtual_instrument.h"
#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::choose_far_end;
using instrument::VirtualInstrument;

// Sets the variables for one test and puts back what they were.
class Environment : public ::testing::Test {
protected:
    // Runs before each test body. TearDown puts back only what was saved here, so a test that sets
    // another variable must have it saved too, or its value leaks into later tests.
    void SetUp() override
    {
        save("KELVO_MIDI");
        save("KELVO_INSTRUMENT_DIR");
        save("KELVO_TEMPLATES");
    }
    void TearDown() override
    {
        // A variable that was unset is removed again rather than set to an empty string, because
        // getenv tells the two apart.
        for (auto& [name, value] : saved_) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void save(const std::string& name)
    {
        // The pointer belongs to the environment and a later setenv may invalidate it, so the text
        // is copied into the map. A null pointer must not reach std::string, hence the empty text
        // beside a false flag.
        const char* v = std::getenv(name.c_str());
        saved_[name] = {v != nullptr, v != nullptr ? v : ""};
    }

    // By variable name: whether it was set, then its value, which counts only if it was.
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST_F(Environment, NoneMeansNoCard)
{
    setenv("KELVO_MIDI", "none", 1);
    instrument::FarEnd end = choose_far_end();
    EXPECT_FALSE(end.card_present);
    EXPECT_EQ(end.port, nullptr);
    EXPECT_TRUE(end.error.empty());
}

TEST_F(Environment, UnsetOrVirtualIsTheVirtualInstrumentOfItsDirectory)
{
    TempDir dir;
    dir.write("EXAMPLE.TEM", example_template);
    setenv("KELVO_INSTRUMENT_DIR", dir.path().c_str(), 1);
    // The cast gives both elements one type; a bare nullptr beside a string literal would not
    // deduce. Null stands for the unset variable.
    for (const char* midi : {static_cast<const char*>(nullptr), "virtual"}) {
        if (midi != nullptr)
            setenv("KELVO_MIDI", midi, 1);
        else
            unsetenv("KELVO_MIDI");
        instrument::FarEnd end = choose_far_end();
        EXPECT_TRUE(end.card_present);
        EXPECT_TRUE(end.error.empty()) << end.error;
        auto* inst = dynamic_cast<VirtualInstrument*>(end.port.get());
        ASSERT_NE(inst, nullptr);
        uint64_t t = 0;
        // A 20-byte answer is one whole example patch, which shows that the template was read from
        // the directory.
        EXPECT_EQ(exchange(*inst, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, t).size(), 20u);
    }
}

// Without a directory of its own the instrument knows what F7 finds: the working folder's
// templates, then the shipped ones whose names the working folder does not hold.
TEST_F(Environment, WithoutADirectoryTheWorkingAndShippedFoldersHoldTheTemplates)
{
    TempDir dir, shipped;
    dir.write("EXAMPLE.TEM", example_template);
    // Its patch length of 5 against the example's 20 tells which folder a loaded template came
    // from.
    const std::string small = ".FILE\n5,SYN\n.RECORD\n@LENGTH 5\n";
    // The lower-case name checks that a working folder's file hides a shipped one whatever the
    // case.
    shipped.write("example.tem", small);
    shipped.write("K9.TEM", small);
    unsetenv("KELVO_INSTRUMENT_DIR");
    setenv("KELVO_TEMPLATES", shipped.path().c_str(), 1);
    setenv("KELVO_MIDI", "virtual", 1);
    std::string before = std::filesystem::current_path().string();
    instrument::FarEnd end;
    {
        kelvo_test::WorkIn in_dir(dir.path());
        end = choose_far_end();
    }
    auto* inst = dynamic_cast<VirtualInstrument*>(end.port.get());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(inst->template_names(), (std::vector<std::string>{"EXAMPLE.TEM", "K9.TEM"}));
    ASSERT_NE(inst->find("EXAMPLE.TEM"), nullptr);
    EXPECT_EQ(inst->find("EXAMPLE.TEM")->record.patch_lng, 20);  // the working folder's
    EXPECT_EQ(std::filesystem::current_path().string(), before);

    // With no setting, the shipped folder is the one the build names: the sources' templates.
    unsetenv("KELVO_TEMPLATES");
    {
        kelvo_test::WorkIn in_dir(dir.path());
        // The assignment releases the port that inst points to, so inst must be fetched again
        // before use.
        end = choose_far_end();
    }
    inst = dynamic_cast<VirtualInstrument*>(end.port.get());
    ASSERT_NE(inst, nullptr);
    // Neither temporary folder holds this template, so only the built-in folder can supply it.
    EXPECT_NE(inst->find("DX7.TEM"), nullptr);
    EXPECT_EQ(inst->find("EXAMPLE.TEM")->record.patch_lng, 20);
}

TEST_F(Environment, AnUnreadableDirectoryIsSaidOnce)
{
    setenv("KELVO_MIDI", "virtual", 1);
    setenv("KELVO_INSTRUMENT_DIR", "/nonexistent/kelvo", 1);
    instrument::FarEnd end = choose_far_end();
    // Here an error comes with a usable port, so callers cannot take a non-empty error to mean
    // there is none.
    EXPECT_NE(end.port, nullptr);
    EXPECT_NE(end.error.find("/nonexistent/kelvo"), std::string::npos);
}

TEST_F(Environment, APathIsARealPort)
{
    // A pseudo-terminal plays the device. Its slave side can be opened only after grantpt and
    // unlockpt.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    setenv("KELVO_MIDI", ptsname(master), 1);
    instrument::FarEnd end = choose_far_end();
    EXPECT_TRUE(end.card_present);
    EXPECT_TRUE(end.error.empty());
    EXPECT_NE(dynamic_cast<instrument::RawPort*>(end.port.get()), nullptr);
    // Left to the end of the scope, the port would be destroyed after its master had closed.
    end.port.reset();
    close(master);
}

TEST_F(Environment, APathThatCannotBeOpenedLeavesTheCardUncabled)
{
    setenv("KELVO_MIDI", "/dev/snd/no-such-midi", 1);
    instrument::FarEnd end = choose_far_end();
    EXPECT_TRUE(end.card_present);
    EXPECT_EQ(end.port, nullptr);
    // Tells this null port from the one that "none" gives, where no card is present either.
    EXPECT_TRUE(end.port_missing);
    EXPECT_EQ(end.error,
              "Cannot open the MIDI port /dev/snd/no-such-midi: No such file or directory; "
              "the card has nothing on its cable.");
}

// A FIFO that nobody reads is only read: the card's MIDI OUT goes nowhere, and the user is told.
TEST_F(Environment, AFifoThatNobodyReadsIsSaid)
{
    TempDir dir;
    std::string path = dir.file("midi").string();
    // A blocking open of one end of a FIFO waits for the other, which never comes here, so
    // choose_far_end must return without it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    setenv("KELVO_MIDI", path.c_str(), 1);
    instrument::FarEnd end = choose_far_end();
    EXPECT_NE(end.port, nullptr);
    EXPECT_FALSE(end.port_missing);
    EXPECT_EQ(end.error, "Nobody reads the FIFO " + path + ": the card's MIDI OUT goes nowhere.");
}

}  // namespace
}  // namespace instrument_tests
