// kelvo receive and kelvo send: the editor's transfers from the command line, with the
// built-in instrument and with an instrument in another process on a pseudo-terminal, each
// failure with its own exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/far_end.h"
#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::Bytes;
using cli_test::kelvo;

std::string dx7() { return kelvo_test::shipped_template("DX7.TEM").string(); }

std::string fixture_path(const std::string& name)
{
    return std::string(KELVO_FIXTURES_DIR) + "/" + name;
}

Bytes fixture(const std::string& name) { return kelvo_test::file_bytes(fixture_path(name)); }

cli_test::Options far_end_at(const std::string& path)
{
    cli_test::Options o;
    o.env = {{"KELVO_MIDI", path}};
    return o;
}

class Transfer : public testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.file(name).string(); }
    kelvo_test::TempDir dir{"kelvo_cli"};
};

TEST_F(Transfer, ReceiveFromTheBuiltInInstrumentSavesAVoiceThatShows)
{
    cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    Bytes got = kelvo_test::file_bytes(file("GOT.SYX"));
    ASSERT_EQ(got.size(), 163u);
    EXPECT_EQ(got.front(), 0xF0);
    EXPECT_EQ(got[1], 0x43);
    EXPECT_EQ(got.back(), 0xF7);
    cli_test::Result shown = kelvo({"show", dx7(), file("GOT.SYX")});
    EXPECT_EQ(shown.status, 0) << shown.err;
}

TEST_F(Transfer, SendToTheBuiltInInstrument)
{
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("TO SEND"));
    cli_test::Result r = kelvo({"send", dx7(), file("VOICE.SYX")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty() && r.err.empty()) << r.out << r.err;
}

// Each prompt of the request takes one answer; the prompts are listed when they do not match.
TEST_F(Transfer, AnswersMustMatchThePrompts)
{
    struct Case {
        std::vector<std::string> answers;
        const char* says;
    };
    for (const Case& c : {Case{{}, "MIDI channel (1-16)"}, Case{{"1", "2"}, "MIDI channel (1-16)"},
                          Case{{"one"}, "a number of at most 3 characters"},
                          Case{{"1000"}, "a number of at most 3 characters"}}) {
        std::vector<std::string> args = {"receive", dx7(), file("GOT.SYX")};
        args.insert(args.end(), c.answers.begin(), c.answers.end());
        cli_test::Result r = kelvo(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
    }
}

TEST_F(Transfer, WithoutACardBothSayNoInterface)
{
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("TO SEND"));
    cli_test::Options none = far_end_at("none");
    cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "1"}, none);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("No MIDI interface found."), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
    r = kelvo({"send", dx7(), file("VOICE.SYX")}, none);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("No MIDI interface found."), std::string::npos) << r.err;
}

TEST_F(Transfer, ABuiltInInstrumentWithoutTheTemplateDoesNotAnswer)
{
    std::filesystem::create_directory(dir.file("empty"));
    cli_test::Options o;
    o.env = {{"KELVO_INSTRUMENT_DIR", file("empty")}};
    cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "1"}, o);
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("The instrument did not answer."), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
}

TEST_F(Transfer, APatchWithBytesMidiCannotCarryIsNotSent)
{
    Bytes voice = kelvo_test::dx7_voice("BAD");
    voice[151] = 0xC1;
    dir.write("VOICE.SYX", voice);
    cli_test::Result r = kelvo({"send", dx7(), file("VOICE.SYX")});
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("The patch holds bytes that MIDI cannot carry."), std::string::npos)
        << r.err;
}

TEST_F(Transfer, ReceiveOverACableAsksWithTheAnswerAndSavesTheReply)
{
    const Bytes reply = fixture("yamaha_dx7_init_voice_single.syx");
    cli_test::FarEnd far({reply});
    ASSERT_TRUE(far.ready());
    cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "3"}, far_end_at(far.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(far.received(), (Bytes{0xF0, 0x43, 0x22, 0x00, 0xF7}))
        << "channel 3 is 2 on the wire";
    EXPECT_EQ(kelvo_test::file_bytes(file("GOT.SYX")), reply);
}

// A file that cannot be saved is told before the request goes out, not after the reply has
// come and cannot be kept.
TEST_F(Transfer, ReceiveToAFileThatCannotBeSavedAsksNothing)
{
    cli_test::FarEnd far({fixture("yamaha_dx7_init_voice_single.syx")});
    ASSERT_TRUE(far.ready());
    std::filesystem::create_directory(dir.file("FOLDER.SYX"));
    for (const std::string& out : {file("no folder/GOT.SYX"), file("FOLDER.SYX")}) {
        cli_test::Result r = kelvo({"receive", dx7(), out, "1"}, far_end_at(far.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(out + ": Unable to open patch file: "), std::string::npos) << r.err;
    }
    EXPECT_TRUE(far.received().empty());
}

TEST_F(Transfer, SendOverACableGivesThePatchByteForByte)
{
    const Bytes voice = kelvo_test::dx7_voice("OVER CABLE");
    dir.write("VOICE.SYX", voice);
    cli_test::FarEnd far({});
    ASSERT_TRUE(far.ready());
    cli_test::Result r = kelvo({"send", dx7(), file("VOICE.SYX")}, far_end_at(far.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(far.received(), voice);
}

struct Failure {
    const char* what;
    cli_test::Instrument instrument;
    int status;
    const char* says;
};

class ReceiveFails : public testing::TestWithParam<Failure> {};

Bytes with_extra(Bytes reply)
{
    reply.insert(reply.end() - 1, 5, 0x00);
    return reply;
}

TEST_P(ReceiveFails, WithItsStatusAndSavesNothing)
{
    const Failure& c = GetParam();
    kelvo_test::TempDir dir("kelvo_cli");
    cli_test::FarEnd far(c.instrument);
    ASSERT_TRUE(far.ready());
    std::string out = dir.file("GOT.SYX").string();
    cli_test::Result r = kelvo({"receive", dx7(), out, "1"}, far_end_at(far.path()));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cable, ReceiveFails,
    testing::Values(Failure{"Silent", {}, 5, "The instrument did not answer."},
                    Failure{"HangsUpMidReply",
                            {fixture("yamaha_dx7_init_voice_single.syx"), 320'000, 100},
                            6,
                            "The reply was not a complete patch."},
                    Failure{"ReplyLongerThanThePatch",
                            {with_extra(fixture("yamaha_dx7_init_voice_single.syx"))},
                            6,
                            "The reply was not a complete patch."}),
    kelvo_test::NamedByWhat());

// What comes back on a real cable before the dump, or instead of it, is not the patch: the
// request given back by a far end that echoes, a foreign message sent first. Each is passed over
// and the dump that follows is saved; with no dump the instrument did not answer.
struct Interloper {
    const char* what;
    cli_test::Instrument instrument;
    int status;
};

class ReceivePassesOver : public testing::TestWithParam<Interloper> {};

Bytes dx7_dump() { return fixture("yamaha_dx7_init_voice_single.syx"); }

Bytes identity_reply_then(const Bytes& dump)
{
    Bytes b;
    b.reserve(6 + dump.size());
    for (uint8_t x : {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7})
        b.push_back(x);
    b.insert(b.end(), dump.begin(), dump.end());
    return b;
}

TEST_P(ReceivePassesOver, WhatIsNotThePatch)
{
    const Interloper& c = GetParam();
    kelvo_test::TempDir dir("kelvo_cli");
    cli_test::FarEnd far(c.instrument);
    ASSERT_TRUE(far.ready());
    std::string out = dir.file("GOT.SYX").string();
    cli_test::Result r = kelvo({"receive", dx7(), out, "1"}, far_end_at(far.path()));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0)
        EXPECT_EQ(kelvo_test::file_bytes(out), dx7_dump());
    else
        EXPECT_FALSE(std::filesystem::exists(out));
}

cli_test::Instrument echoing(Bytes reply)
{
    cli_test::Instrument i{std::move(reply)};
    i.echoes = true;
    return i;
}

INSTANTIATE_TEST_SUITE_P(
    Cable, ReceivePassesOver,
    testing::Values(
        Interloper{"AnEchoOfTheRequest", echoing(dx7_dump()), 0},
        Interloper{"AForeignMessageFirst", {identity_reply_then(dx7_dump())}, 0},
        Interloper{"AnEchoAndNoDump", echoing({}), 5},
        Interloper{"AForeignMessageAndNoDump", {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}, 5}),
    kelvo_test::NamedByWhat());

// A port that cannot be opened stops a transfer before anything is sent, with the system's
// reason and the status of no interface; a regular file is no port and is left as it was.
TEST_F(Transfer, APortThatCannotBeOpenedIsNoInterface)
{
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("TO SEND"));
    dir.write("PLAIN.BIN", Bytes{1, 2, 3});
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {file("no-such-port"), "No such file or directory"},
        {file("folder"), "Is a directory"},
        {file("PLAIN.BIN"), "it is a regular file, not a MIDI port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string told = "kelvo: Cannot open the MIDI port " + c.path + ": " + c.reason;
        const std::vector<std::string> commands[] = {
            {"send", dx7(), file("VOICE.SYX")},
            {"receive", dx7(), file("GOT.SYX"), "1"},
            {"bank", "send", dx7(), fixture_path("banks/yamaha_dx7_rom1a_bank.syx")},
            {"bank", "receive", dx7(), file("GOT.SYX"), "1"},
        };
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + " " + command[1]);
            cli_test::Result r = kelvo(command, far_end_at(c.path));
            EXPECT_EQ(r.status, 4) << r.err;
            EXPECT_EQ(r.err.rfind(told, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
        }
    }
    EXPECT_EQ(kelvo_test::file_bytes(file("PLAIN.BIN")), (Bytes{1, 2, 3}));
}

// A FIFO that nobody reads is read, never written: the program does not read its own request
// back as the reply (it used to, being the FIFO's reader as well as its writer).
TEST_F(Transfer, AFifoThatNobodyReadsGivesNoReplyOfTheProgramsOwn)
{
    std::string fifo = file("midi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "1"}, far_end_at(fifo));
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("Nobody reads the FIFO " + fifo), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The instrument did not answer."), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
}

// With a reader at its other end the FIFO takes the patch.
TEST_F(Transfer, SendThroughAFifoThatIsRead)
{
    const Bytes voice = kelvo_test::dx7_voice("TO A FIFO");
    dir.write("VOICE.SYX", voice);
    std::string fifo = file("midi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    cli_test::Result r = kelvo({"send", dx7(), file("VOICE.SYX")}, far_end_at(fifo));
    EXPECT_EQ(r.status, 0) << r.err;
    Bytes got(4096);
    ssize_t n = read(reader, got.data(), got.size());
    close(reader);
    ASSERT_GT(n, 0);
    got.resize(static_cast<size_t>(n));
    EXPECT_EQ(got, voice);
}

// A reply that trickles in, a byte every 400 ms, would take a minute; Ctrl-C ends it at once,
// the card reset, and nothing is saved.
TEST_F(Transfer, CtrlCCancelsAReceiveCleanly)
{
    cli_test::FarEnd far({fixture("yamaha_dx7_init_voice_single.syx"), 400'000'000});
    ASSERT_TRUE(far.ready());
    cli_test::Run run({"receive", dx7(), file("GOT.SYX"), "1"}, far_end_at(far.path()));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(far.replied_at_least(2));
    run.interrupt();
    cli_test::Result r = run.finish();
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("Receive cancelled."), std::string::npos) << r.err;
    EXPECT_LT(far.replied(), 40u) << "it stopped long before the reply's end";
    EXPECT_FALSE(std::filesystem::exists(file("GOT.SYX")));
}

// The count of the reply's bytes goes to standard error only where a person watches it.
TEST_F(Transfer, ProgressOnlyWhenStandardErrorIsATerminal)
{
    for (bool tty : {true, false}) {
        cli_test::Options o;
        o.stderr_tty = tty;
        cli_test::Result r = kelvo({"receive", dx7(), file("GOT.SYX"), "1"}, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("Receiving the patch: 163 bytes") != std::string::npos, tty) << r.err;
        EXPECT_EQ(r.err.find("Receiving") != std::string::npos, tty) << r.err;
    }
}

}  // namespace

namespace {

// A whole bank over a real cable: the bank request goes out, and the bank that comes back is
// saved byte for byte; a library sent arrives byte for byte.
TEST(BankTransfer, ReceiveOverACableSavesTheBankByteForByte)
{
    kelvo_test::TempDir dir("kelvo_cli");
    const Bytes bank = kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) +
                                              "/banks/yamaha_dx7_rom1a_bank.syx");
    cli_test::FarEnd far({bank});
    ASSERT_TRUE(far.ready());
    const std::string out = dir.file("ROM.SYX").string();
    cli_test::Result r = kelvo({"bank", "receive", dx7(), out, "2"}, far_end_at(far.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kelvo_test::file_bytes(out), bank);
    EXPECT_EQ(far.received(), (Bytes{0xF0, 0x43, 0x21, 0x09, 0xF7})) << "the bank request";
}

TEST(BankTransfer, SendOverACableGivesTheLibraryByteForByte)
{
    const std::string lib =
        std::string(KELVO_FIXTURES_DIR) + "/banks/yamaha_dx21_presets1_bank.syx";
    const Bytes bank = kelvo_test::file_bytes(lib);
    cli_test::FarEnd far({});
    ASSERT_TRUE(far.ready());
    cli_test::Result r =
        kelvo({"bank", "send", kelvo_test::shipped_template("DX21.TEM").string(), lib},
              far_end_at(far.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    // The far end reads what the cable still holds after the program has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (far.received().size() < bank.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(far.received(), bank);
}

TEST(BankTransfer, ATemplateWithoutABankRequestAndMissingAnswersAreRefused)
{
    kelvo_test::TempDir dir("kelvo_cli");
    const std::string out = dir.file("B.SYX").string();
    cli_test::Result none = kelvo({"bank", "receive", "example", out, "1"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("the template has no bank request"), std::string::npos) << none.err;
    cli_test::Result missing = kelvo({"bank", "receive", "dw8000", out});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("asks 1 question(s)"), std::string::npos)
        << "the channel is asked once: " << missing.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
