// Banks through the emulated card on the virtual clock, against the instrument double: the
// DX7's bank received with one request and sent back, and banks that take a request a slot
// (one asked by its address byte, one by a program change before the data request, stored by a
// write request after each single) received on one opening of the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "midi/bank_transfer.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "template/template_bank.h"
#include "template/template_record.h"
#include "tests/midi/double_on_card.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes bank_fixture(const std::string& name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/banks/" + name);
}

// A template read from its text into a record of the test's own.
class Loaded {
public:
    explicit Loaded(const std::string& path)
    {
        std::snprintf(t.template_file_name, name_size, "%s", "TEST.TEM");
        FILE* f = std::fopen(path.c_str(), "r");
        loaded = f != nullptr && template_module::load_template_stream(t, f, nullptr, 1) == 1;
        if (f != nullptr)
            std::fclose(f);
        t.MIDI_interrupt_address = 0x330;
    }
    ~Loaded()
    {
        if (loaded)
            template_module::free_template(t);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // Every prompt of the bank request answered with `value`.
    void answer(int16_t value)
    {
        for (dump_req_struct& e : t.bank->request)
            if (e.dp != nullptr)
                e.dnum = value;
    }

    template_struct t{};
    bool loaded = false;
};

// A 16-byte single F0 7D 10 <slot> <name 10> <level> F7, kept as a run of singles. One asks
// for slot k with F0 7D 20 k F7 and the instrument answers with the single for slot k.
const char* addressed_tones =
    ".FIELDS\n"
    "1,3,20,A,10,1\n"
    "2,5,20,D,3,2,0,0,127\n"
    ".MESSAGES\n"
    "1,\"Name\"\n"
    "2,\"Level\"\n"
    ".FILE\n"
    "16,SYN\n"
    ".RECORD\n"
    "@LENGTH 16\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,16\n"
    "4,A1,10,1\n"
    "14,HX,1,2\n"
    "15,CO,1,247\n"
    ".BANK\n"
    "@SLOTS 4,0,16\n"
    "@SINGLE\n"
    "3,SN,1,0,0,0\n"
    ".BANKREQ\n"
    "@LENGTH 5\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,32\n"
    "3,SN,1,0,0,0\n"
    "4,CO,1,247\n";

// A 15-byte program F0 7D 11 <name 10> <level> F7 with no number of its own: program k is asked
// for with the program change C<ch-1> k and then F0 7D 21 F7, and stored with F0 7D 22 k F7
// after it.
const char* changed_programs =
    ".FIELDS\n"
    "1,3,20,A,10,1\n"
    "2,5,20,D,3,2,0,0,127\n"
    ".MESSAGES\n"
    "1,\"Name\"\n"
    "2,\"Level\"\n"
    ".FILE\n"
    "15,SYN\n"
    ".RECORD\n"
    "@LENGTH 15\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,17\n"
    "3,A1,10,1\n"
    "13,HX,1,2\n"
    "14,CO,1,247\n"
    ".BANK\n"
    "@SLOTS 3,0,15\n"
    "@STORE 5\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,34\n"
    "3,SN,1,0,0,0\n"
    "4,CO,1,247\n"
    ".BANKREQ\n"
    "@LENGTH 6\n"
    "0,HX,1,\"MIDI channel (1-16)\",1,191\n"
    "1,SN,1,0,0,0\n"
    "2,CO,1,240\n"
    "3,CO,1,125\n"
    "4,CO,1,33\n"
    "5,CO,1,247\n";

bytes addressed_tone(int slot, int level)
{
    bytes b = {0xF0, 0x7D, 0x10, static_cast<uint8_t>(slot)};
    const std::string name = "TONE " + std::to_string(slot) + "    ";
    b.insert(b.end(), name.begin(), name.begin() + 10);
    b.push_back(static_cast<uint8_t>(level));
    b.push_back(0xF7);
    return b;
}

bytes program(int number)
{
    bytes b = {0xF0, 0x7D, 0x11};
    const std::string name = "PROGRAM " + std::to_string(number) + " ";
    b.insert(b.end(), name.begin(), name.begin() + 10);
    b.push_back(static_cast<uint8_t>(number * 7));
    b.push_back(0xF7);
    return b;
}

bytes store_request(int slot) { return {0xF0, 0x7D, 0x22, static_cast<uint8_t>(slot), 0xF7}; }

// Active sensing every `every` bytes of the message, as an instrument sends it on its own.
bytes with_active_sensing(const bytes& msg, size_t every)
{
    bytes out;
    for (size_t i = 0; i < msg.size(); ++i) {
        if (i % every == every / 2)
            out.push_back(0xFE);
        out.push_back(msg[i]);
    }
    return out;
}

struct Told {
    int done;
    int total;
};
std::vector<Told> told;
void note_progress(int done, int total) { told.push_back({done, total}); }

// The user's Esc once the virtual clock has passed a point, or once the instrument has had a
// number of requests.
uint64_t cancel_at_us = 0;
const test::InstrumentDouble* asked = nullptr;
size_t cancel_after_requests = 0;
int cancel_when_due()
{
    if (asked != nullptr)
        return asked->messages.size() >= cancel_after_requests ? 1 : -1;
    return pc::now_us() >= cancel_at_us ? 1 : -1;
}

struct BankTransfer : test::DoubleOnCard {
    kelvo_test::TempDir dir{"kelvo_bank_transfer"};

    void SetUp() override
    {
        DoubleOnCard::SetUp();
        told.clear();
        kM_set_bank_progress(note_progress);
    }
    void TearDown() override
    {
        kM_set_bank_progress(nullptr);
        kM_set_cancel_check(nullptr);
        DoubleOnCard::TearDown();
    }
    std::string write(const char* text)
    {
        dir.write("TEST.TEM", std::string(text));
        return dir.file("TEST.TEM").string();
    }
    // Every byte that reached the instrument, in order, the card's own resets included.
    bytes heard() const { return synth.sent_bytes(); }
    bytes concatenated(const std::vector<bytes>& parts) const
    {
        bytes all;
        for (const bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    void expect_progress_to(int total)
    {
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front().done, 0);
        for (size_t i = 1; i < told.size(); ++i)
            EXPECT_LE(told[i - 1].done, told[i].done);
        EXPECT_EQ(told.back().done, total);
        for (const Told& t : told)
            EXPECT_EQ(t.total, total);
    }
};

// The echo of the request comes first and is passed over; the progress does not go back.
TEST_F(BankTransfer, TheProgressOfABankAfterAnEchoNeverGoesBack)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    dx7.answer(1);
    const bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    synth.reply = {0xF0, 0x43, 0x20, 0x09, 0xF7};
    synth.reply.insert(synth.reply.end(), bank.begin(), bank.end());
    bytes library;
    ASSERT_EQ(kM_receive_bank(&dx7.t, library), 1) << kM_last_failure();
    EXPECT_EQ(library, bank);
    expect_progress_to(4104);
}

TEST_F(BankTransfer, TheDx7BankComesWithOneRequestWithActiveSensingWovenIn)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    ASSERT_TRUE(dx7.loaded && dx7.t.bank != nullptr);
    dx7.answer(3);
    const bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    synth.reply = with_active_sensing(bank, 300);
    bytes library = {1, 2, 3};
    ASSERT_EQ(kM_receive_bank(&dx7.t, library), 1);
    EXPECT_EQ(kM_last_failure(), kM_none);
    EXPECT_EQ(library, bank);
    ASSERT_EQ(synth.messages.size(), 1u);
    EXPECT_EQ(synth.messages[0], (bytes{0xF0, 0x43, 0x22, 0x09, 0xF7}));
    expect_progress_to(4104);
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_EQ(card->mode(), card::Mpu401::Mode::intelligent);
}

TEST_F(BankTransfer, ABankThatTakesARequestASlotComesOnOneOpeningOfTheCard)
{
    Loaded tones(write(addressed_tones));
    ASSERT_TRUE(tones.loaded);
    synth.answer = [](const bytes& msg, int) {
        return msg.size() == 5 && msg[2] == 0x20 ? addressed_tone(msg[3], 10 + msg[3]) : bytes{};
    };
    bytes library;
    ASSERT_EQ(kM_receive_bank(&tones.t, library), 1);
    std::vector<bytes> tone_list;
    for (int k = 0; k < 4; ++k)
        tone_list.push_back(addressed_tone(k, 10 + k));
    EXPECT_EQ(library, concatenated(tone_list));
    ASSERT_EQ(synth.messages.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(synth.messages[static_cast<size_t>(k)],
                  (bytes{0xF0, 0x7D, 0x20, static_cast<uint8_t>(k), 0xF7}));
    ASSERT_EQ(told.size(), 5u);
    expect_progress_to(4);

    // The first request has the settle wait after it; each later one follows the reply before
    // it at once: no settle wait, no reset and no new opening (each of which takes
    // milliseconds) stands between two slots.
    std::vector<uint64_t> request_starts;
    for (const auto& got : synth.received)
        if (got.byte == 0xF0)
            request_starts.push_back(got.t_us);
    ASSERT_EQ(request_starts.size(), 4u);
    const uint64_t request_us = 5 * 320;
    const uint64_t reply_us = 16 * 320;
    for (size_t k = 2; k < request_starts.size(); ++k) {
        const uint64_t reply_end =
            request_starts[k - 1] + request_us + synth.reply_delay_us + reply_us;
        EXPECT_LT(request_starts[k], reply_end + 1000) << k;
    }
}

// An instrument that answers another slot than the one asked gives no library.
TEST_F(BankTransfer, ASingleOfAnotherSlotIsRefused)
{
    Loaded tones(write(addressed_tones));
    ASSERT_TRUE(tones.loaded);
    synth.answer = [](const bytes& msg, int) {
        return msg.size() == 5 ? addressed_tone(msg[3] == 2 ? 3 : msg[3], 1) : bytes{};
    };
    bytes library = {1};
    EXPECT_EQ(kM_receive_bank(&tones.t, library), 0);
    EXPECT_EQ(kM_last_failure(), kM_incomplete);
    EXPECT_TRUE(library.empty());
    EXPECT_EQ(synth.messages.size(), 3u);
}

TEST_F(BankTransfer, AProgramChangeBeforeEachRequestAndAStoreMessageAfterEachSingle)
{
    Loaded programs(write(changed_programs));
    ASSERT_TRUE(programs.loaded);
    programs.answer(2);
    synth.answer = [](const bytes& msg, int number) {
        return msg == bytes{0xF0, 0x7D, 0x21, 0xF7} ? program(number) : bytes{};
    };
    bytes library;
    ASSERT_EQ(kM_receive_bank(&programs.t, library), 1) << kM_last_failure();
    EXPECT_EQ(library, concatenated({program(0), store_request(0), program(1), store_request(1),
                                     program(2), store_request(2)}));
    // Each program change went out whole before its request, on the channel asked.
    const bytes all = heard();
    for (int k = 0; k < 3; ++k) {
        const bytes change = {0xC1, static_cast<uint8_t>(k), 0xF0, 0x7D, 0x21, 0xF7};
        EXPECT_NE(std::search(all.begin(), all.end(), change.begin(), change.end()), all.end())
            << k;
    }
    expect_progress_to(3);
}

// A far end that echoes gives back the program change and the request before each reply.
TEST_F(BankTransfer, EchoedRequestsArePassedOver)
{
    Loaded programs(write(changed_programs));
    ASSERT_TRUE(programs.loaded);
    programs.answer(1);
    synth.answer = [](const bytes& msg, int number) {
        bytes out = {0xC0, static_cast<uint8_t>(number)};
        out.insert(out.end(), msg.begin(), msg.end());
        const bytes p = program(number);
        out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    bytes library;
    ASSERT_EQ(kM_receive_bank(&programs.t, library), 1) << kM_last_failure();
    EXPECT_EQ(library, concatenated({program(0), store_request(0), program(1), store_request(1),
                                     program(2), store_request(2)}));
}

TEST_F(BankTransfer, AFailedReceiveLeavesNoLibrary)
{
    struct Case {
        const char* name;
        bytes reply;
        kM_failure failure;
    };
    const bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    const bytes cut(bank.begin(), bank.begin() + 2000);
    const bytes single = kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) +
                                                "/yamaha_dx7_init_voice_single.syx");
    for (const Case& c : {Case{"silence", {}, kM_no_answer}, Case{"cut short", cut, kM_incomplete},
                          Case{"a single voice, passed over", single, kM_no_answer}}) {
        Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
        dx7.answer(1);
        synth.reply = c.reply;
        bytes library = {1, 2, 3};
        EXPECT_EQ(kM_receive_bank(&dx7.t, library), 0) << c.name;
        EXPECT_EQ(kM_last_failure(), c.failure) << c.name;
        EXPECT_TRUE(library.empty()) << c.name;
        EXPECT_EQ(mcc_is_open(), 0) << c.name;
        synth.plan.clear();
    }
}

TEST_F(BankTransfer, ARequestThatMidiCannotCarryLeavesTheCardUntouched)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    dx7.answer(200);  // 200 + 31 is no data byte
    bytes library;
    EXPECT_EQ(kM_receive_bank(&dx7.t, library), 0);
    EXPECT_EQ(kM_last_failure(), kM_uncarriable);
    EXPECT_TRUE(synth.received.empty());
}

TEST_F(BankTransfer, EscInTheMiddleOfAReceiveLeavesNothing)
{
    struct Case {
        const char* name;
        bool per_slot;
    };
    for (const Case& c : {Case{"bank message", false}, Case{"slot by slot", true}}) {
        Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
        Loaded tones(write(addressed_tones));
        template_struct& t = c.per_slot ? tones.t : dx7.t;
        dx7.answer(1);
        synth.reply = bank_fixture("yamaha_dx7_rom1a_bank.syx");
        synth.answer = nullptr;
        if (c.per_slot)
            synth.answer = [](const bytes& msg, int) {
                return msg.size() == 5 ? addressed_tone(msg[3], 1) : bytes{};
            };
        synth.messages.clear();
        // The DX7's bank takes 1.3 s on the wire; the tones are stopped after the second request.
        cancel_at_us = pc::now_us() + 700'000;
        asked = c.per_slot ? &synth : nullptr;
        cancel_after_requests = 2;
        kM_set_cancel_check(cancel_when_due);
        bytes library = {1};
        EXPECT_EQ(kM_receive_bank(&t, library), 0) << c.name;
        kM_set_cancel_check(nullptr);
        EXPECT_EQ(kM_last_failure(), kM_cancelled) << c.name;
        EXPECT_TRUE(library.empty()) << c.name;
        EXPECT_EQ(mcc_is_open(), 0) << c.name;
        EXPECT_EQ(card->mode(), card::Mpu401::Mode::intelligent) << c.name;
        EXPECT_FALSE(synth.messages.empty()) << c.name;
        EXPECT_LT(synth.messages.size(), c.per_slot ? 4u : 2u) << c.name;
        synth.plan.clear();
        asked = nullptr;
    }
}

TEST_F(BankTransfer, TheDx7BankSentArrivesWholeAtWireSpeed)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    const bytes bank = bank_fixture("yamaha_dx7_rom2b_bank.syx");
    ASSERT_EQ(kM_send_bank(&dx7.t, bank), 1);
    EXPECT_EQ(kM_last_failure(), kM_none);
    ASSERT_EQ(synth.messages.size(), 1u);
    EXPECT_EQ(synth.messages[0], bank);
    uint64_t previous = 0;
    for (const auto& got : synth.received) {
        if (previous != 0) {
            EXPECT_GE(got.t_us - previous, 320u);
        }
        previous = got.t_us;
    }
    expect_progress_to(4104);
    EXPECT_EQ(mcc_is_open(), 0);
}

// A run of singles goes out single by single, each with its store message: the one that follows
// it in the file, or else the one for its place; what is not the template's stays behind.
TEST_F(BankTransfer, ARunOfSinglesGoesWithTheirStoreMessagesAndNothingElse)
{
    Loaded programs(write(changed_programs));
    const bytes foreign = {0xF0, 0x43, 0x10, 0x01, 0xF7};
    const bytes change = {0xC0, 0x05};
    const bytes library = concatenated({change, program(4), store_request(7), foreign, program(5),
                                        change, program(6), store_request(2)});
    ASSERT_EQ(kM_send_bank(&programs.t, library), 1);
    const std::vector<bytes> expected = {program(4),       store_request(7), program(5),
                                         store_request(1), program(6),       store_request(2)};
    EXPECT_EQ(synth.messages, expected);
    expect_progress_to(3);
    EXPECT_EQ(told.size(), 4u);  // 0, then each slot once its store message has gone
}

TEST_F(BankTransfer, ALibraryWithNothingOfTheTemplateSendsNothing)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    for (const bytes& library :
         {bytes{}, bank_fixture("yamaha_dx21_presets1_bank.syx"), bytes{0xC0, 0x01}}) {
        EXPECT_EQ(kM_send_bank(&dx7.t, library), 0);
        EXPECT_EQ(kM_last_failure(), kM_uncarriable);
    }
    EXPECT_TRUE(synth.received.empty());
}

TEST_F(BankTransfer, EscInTheMiddleOfASendStopsIt)
{
    Loaded dx7(kelvo_test::shipped_template("DX7.TEM").string());
    const bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    cancel_at_us = pc::now_us() + 500'000;
    kM_set_cancel_check(cancel_when_due);
    EXPECT_EQ(kM_send_bank(&dx7.t, bank), 0);
    kM_set_cancel_check(nullptr);
    EXPECT_EQ(kM_last_failure(), kM_cancelled);
    EXPECT_LT(synth.received.size(), bank.size());
    EXPECT_TRUE(synth.messages.empty());
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_EQ(card->mode(), card::Mpu401::Mode::intelligent);
}

}  // namespace
