// The virtual instrument built to small templates: which requests it answers, with which patch
// of its bank, and what it does with a patch it is sent.
#include <gtest/gtest.h>

#include <set>

#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

// Gives every test a fresh instrument over a directory of its own, so a patch kept or a request
// counted in one test is not seen by another.
class ExampleInstrument : public ::testing::Test {
protected:
    // The files are written before the instrument is built, since its constructor is what gets the
    // directory. The mixed case of the names matters to the test of the names.
    ExampleInstrument()
    {
        dir.write("example.tem", example_template);
        dir.write("Csum.Tem", checksum_template);
        dir.write("notes.txt", "not a template\n");
        inst = std::make_unique<VirtualInstrument>(dir.path());
    }
    Bytes ask_voice(int voice)
    {
        // The voice number travels as one data byte, so it must stay within 0 to 127; 128 would go
        // out as 0x80, a status byte, and break the message.
        return exchange(*inst, {0xF0, 0x7D, 0x10, uint8_t(voice), 0xF7}, t);
    }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 1000;
};

TEST_F(ExampleInstrument, LoadsEveryTemplateOfItsDirectory)
{
    EXPECT_TRUE(inst->directory_read());
    // Names come back in upper case and sorted, not in the order written; notes.txt is neither
    // listed here nor counted as refused below.
    EXPECT_EQ(inst->template_names(), (std::vector<std::string>{"CSUM.TEM", "EXAMPLE.TEM"}));
    EXPECT_TRUE(inst->refused_templates().empty());
}

TEST_F(ExampleInstrument, AnswersARequestWithThatVoice)
{
    Bytes reply = ask_voice(3);
    // Two bytes of header, ten of name, the parameters at 12 and 13, five bytes at 14 to 18 and
    // the closing 0xF7 make 20.
    ASSERT_EQ(reply.size(), 20u);
    EXPECT_EQ(reply[0], 0xF0);
    EXPECT_EQ(reply[1], 0x7D);
    EXPECT_EQ(text_of(reply, 2, 10), "VOICE 003 ");
    EXPECT_LE(reply[12], 3);  // one of the four waveforms
    EXPECT_LE(reply[13], 127);
    for (int off = 14; off < 19; ++off)
        EXPECT_EQ(reply[off], 0) << "uncovered byte " << off;
    EXPECT_EQ(reply[19], 0xF7);
    EXPECT_EQ(inst->requests_answered(), 1);
}

TEST_F(ExampleInstrument, AnswersAfterItsProcessingTime)
{
    deliver(*inst, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, t);
    EXPECT_EQ(inst->next_byte_us(), t + VirtualInstrument::answer_delay_us);
    uint8_t b = 0;
    // The first byte must not come out early, and asking too soon must not lose it: the next line
    // takes it at its due time.
    EXPECT_FALSE(inst->take(t, b));
    EXPECT_TRUE(inst->take(t + VirtualInstrument::answer_delay_us, b));
    EXPECT_EQ(b, 0xF0);
}

TEST_F(ExampleInstrument, LeavesUnansweredWhatIsNotARequest)
{
    const std::vector<Bytes> cases = {
        {0xF0, 0x7D, 0x11, 0x03, 0xF7},        // another constant
        {0xF0, 0x7E, 0x10, 0x03, 0xF7},        // another maker
        {0xF0, 0x7D, 0x10, 0x03, 0x00, 0xF7},  // one byte longer
        {0xF0, 0x7D, 0x10, 0xF7},              // one byte shorter
        {0xF0, 0x7D, 0x10, 0x90, 0x03, 0xF7},  // broken by a status byte
        {0x90, 0x3C, 0x40},                    // a note
        {0xF0, 0x41, 0x20, 0x05, 0x3A, 0xF7},  // the checksum instrument, checksum wrong
    };
    for (const Bytes& msg : cases) {
        EXPECT_TRUE(exchange(*inst, msg, t).empty()) << "message of " << msg.size() << " bytes";
    }
    EXPECT_EQ(inst->requests_answered(), 0);
}

TEST_F(ExampleInstrument, ChecksRequestChecksumsAndAdjustedValues)
{
    // Channel 1 goes as 0x20, patch 5; checksum (128 - (0x20 + 5)) mod 128 = 0x5B.
    Bytes reply = exchange(*inst, {0xF0, 0x41, 0x20, 0x05, 0x5B, 0xF7}, t);
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_EQ(text_of(reply, 2, 4), "V005");
    int sum = 0;
    for (int off = 2; off <= 7; ++off)
        sum += reply[off];
    // The outer remainder matters when the sum is a multiple of 128: a sum of 256 gives 128 - 0 =
    // 128, which is no data byte, and so becomes 0.
    EXPECT_EQ(reply[8], (128 - sum % 128) % 128);
    // The value is split in two, high seven bits first: 1000 would go as 7 and 104.
    EXPECT_LE(reply[6] * 128 + reply[7], 1000);
}

TEST_F(ExampleInstrument, KeepsABankOfDifferentVoices)
{
    std::vector<Bytes> bank;
    for (int voice = 0; voice < 8; ++voice)
        bank.push_back(ask_voice(voice));
    for (size_t a = 0; a < bank.size(); ++a)
        for (size_t b = a + 1; b < bank.size(); ++b)
            EXPECT_NE(bank[a], bank[b]) << a << " and " << b;
    // Asking for the other voices in between must leave voice 5 as it was.
    EXPECT_EQ(ask_voice(5), bank[5]);
    // The parameters themselves differ across the bank, not only the names.
    std::set<std::pair<int, int>> params;
    for (const Bytes& p : bank)
        params.insert({p[12], p[13]});
    // Two voices may happen to share both values, so the test asks only for more than one distinct
    // pair.
    EXPECT_GT(params.size(), 1u);
}

TEST_F(ExampleInstrument, IsTheSameInstrumentEveryTime)
{
    Bytes first = ask_voice(7);
    // A second instrument on the same directory, with a clock starting elsewhere, must give the
    // same bytes: a voice depends on neither the instance nor the time.
    VirtualInstrument again(dir.path());
    uint64_t t2 = 0;
    EXPECT_EQ(exchange(again, {0xF0, 0x7D, 0x10, 0x07, 0xF7}, t2), first);
}

TEST_F(ExampleInstrument, KeepsAPatchItIsSentForTheVoiceLastAskedFor)
{
    Bytes voice3 = ask_voice(3);
    Bytes voice4 = ask_voice(4);
    // Asked again so that voice 3 is the last request; otherwise the patch would land on voice 4.
    Bytes changed = ask_voice(3);
    // The remainder keeps the byte a data byte and still different from before: 127 becomes 0.
    changed[13] = static_cast<uint8_t>((changed[13] + 1) % 128);
    EXPECT_TRUE(exchange(*inst, changed, t).empty());  // a patch is taken without answer
    EXPECT_EQ(inst->patches_kept(), 1);
    EXPECT_EQ(ask_voice(3), changed);
    EXPECT_EQ(ask_voice(4), voice4);
    EXPECT_NE(changed, voice3);
}

TEST_F(ExampleInstrument, KeepsAPatchSentBeforeAnyRequestAsTheFirstVoice)
{
    Bytes patch = {0xF0, 0x7D, 'M', 'Y', ' ', 'V', 'O', 'I', 'C', 'E',
                   ' ',  ' ',  2,   99,  0,   0,   0,   0,   0,   0xF7};
    exchange(*inst, patch, t);
    // With no request before it, the patch has gone to voice 0.
    EXPECT_EQ(ask_voice(0), patch);
}

TEST_F(ExampleInstrument, RefusesAPatchWithAWrongChecksum)
{
    Bytes asked = exchange(*inst, {0xF0, 0x41, 0x20, 0x05, 0x5B, 0xF7}, t);
    ASSERT_EQ(asked.size(), 10u);
    Bytes bad = asked;
    bad[2] = 'X';  // changed without its checksum
    exchange(*inst, bad, t);
    EXPECT_EQ(inst->bad_checksums(), 1);
    EXPECT_EQ(inst->patches_kept(), 0);
    // The refused patch has not replaced the stored one.
    EXPECT_EQ(exchange(*inst, {0xF0, 0x41, 0x20, 0x05, 0x5B, 0xF7}, t), asked);

    Bytes good = bad;
    // The checksum falls by as much as the name byte rose: 'V' to 'X' adds 2, so 1 would become 1
    // - 2 + 128 = 127. Adding 128 keeps the value from going negative before the remainder.
    good[8] = static_cast<uint8_t>((asked[8] + asked[2] - 'X' + 128) % 128);
    exchange(*inst, good, t);
    EXPECT_EQ(inst->patches_kept(), 1);
    EXPECT_EQ(exchange(*inst, {0xF0, 0x41, 0x20, 0x05, 0x5B, 0xF7}, t), good);
}

TEST_F(ExampleInstrument, TakesRealTimeBytesInsideAMessageInItsStride)
{
    // 0xF8 and 0xFE may come between the bytes of any message; without them this is the plain
    // request for voice 3.
    EXPECT_EQ(exchange(*inst, {0xF0, 0x7D, 0xF8, 0x10, 0x03, 0xFE, 0xF7}, t), ask_voice(3));
}

TEST_F(ExampleInstrument, LogsEverythingItReceives)
{
    Bytes sent = {0xF8, 0x90, 0x3C, 0x40, 0xF0, 0x7D, 0x10, 0x01, 0xF7};
    exchange(*inst, sent, t);
    // The log keeps the real-time byte, the note and the request alike, in the order of arrival.
    EXPECT_EQ(inst->received(), sent);
}

TEST(VirtualInstrumentDirectory, WithoutItsDirectoryKnowsNoTemplate)
{
    VirtualInstrument inst("/nonexistent/kelvo/instrument");
    EXPECT_FALSE(inst.directory_read());
    EXPECT_TRUE(inst.template_names().empty());
    uint64_t t = 0;
    EXPECT_TRUE(exchange(inst, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, t).empty());
}

TEST(VirtualInstrumentDirectory, LeavesOutATemplateThatDoesNotLoad)
{
    TempDir dir;
    dir.write("EXAMPLE.TEM", example_template);
    // A directory bears a template's name but cannot be read as a file, so it is reported as
    // refused, and the good template beside it still loads.
    std::filesystem::create_directory(dir.file("FOLDER.TEM"));
    VirtualInstrument inst(dir.path());
    EXPECT_EQ(inst.template_names(), std::vector<std::string>{"EXAMPLE.TEM"});
    EXPECT_EQ(inst.refused_templates(), std::vector<std::string>{"FOLDER.TEM"});
}

// Template names on the disk are UTF-8; the instrument knows them by their DOS names, in code
// page 437, with one template for names that differ only in case.
TEST(VirtualInstrumentDirectory, KnowsAccentedTemplatesByTheirDosNames)
{
    TempDir dir;
    dir.write("Öl.tem", example_template);
    dir.write("öL.TEM", example_template);
    dir.write("€.tem", example_template);  // no DOS name: code page 437 has no euro sign
    VirtualInstrument inst(dir.path());
    // In code page 437, 0x94 is the small ö and 0x99 the capital, so the expected name keeps the
    // small letter while the plain letters are in upper case. The escape ends at L, which is no
    // hex digit.
    EXPECT_EQ(inst.template_names(), std::vector<std::string>{"\x94L.TEM"});
    EXPECT_TRUE(inst.refused_templates().empty());
}

}  // namespace
}  // namespace instrument_tests
