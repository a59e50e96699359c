// Patch receives on the real clock, each against a far end in another process on a
// pseudo-terminal that plays a script as an instrument on a real cable might: it answers late,
// pauses inside its reply, sends active sensing or MIDI clock all the time, sends too much,
// hangs up. Each case is one script; the program side is the editor's own receive, with Esc
// read through the kit from a descriptor the far end can write to, as a terminal would give it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "card/mpu401.h"
#include "instrument/instrument_templates.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "shell/escape_cancels.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int max_rounds = 20;
constexpr int64_t wire_ns = 320'000;
// How late the request's last byte may reach the far end after its wire time from the call:
// opening the card (line probe, resets, version) takes about 10 ms; the margin is for a
// loaded machine (80 ms were seen with five runnable processes a processor), and still below
// the settle wait's 150 ms that the request once waited in.
constexpr int64_t request_margin_ns = 120'000'000;
// Esc ends a waiting receive within this.
constexpr int64_t escape_bound_ns = 100'000'000;

struct Script {
    const char* name;
    const char* tem;      // the template whose patch is asked for
    const char* fixture;  // the reply, a real dump of that instrument
    Bytes request;
    int rounds = 1;
    int64_t first_delay_ns = 5'000'000;  // from the request's last byte to the reply's first
    int64_t slow_gap_ns = 0;             // the first `slow_gaps` gaps between reply bytes
    int slow_gaps = 0;
    uint8_t realtime = 0;  // a real-time byte sent all through, every `realtime_ns`
    int64_t realtime_ns = 0;
    int extra = 0;           // data bytes the far end adds before the reply's 0xF7
    int hang_up_after = -1;  // reply bytes written before the far end closes its side
    int64_t escape_ns = 0;   // Esc on the keyboard this long after the reply begins
    bool received = true;
    kM_failure failure = kM_none;
};

void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

const Bytes dx7_request = {0xF0, 0x43, 0x20, 0x00, 0xF7};
const Bytes k4_request = {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xF7};
const Bytes d110_request = {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x00,
                            0x00, 0x00, 0x01, 0x76, 0x01, 0xF7};

Script dx7(const char* name)
{
    Script s;
    s.name = name;
    s.tem = "DX7.TEM";
    s.fixture = "yamaha_dx7_init_voice_single.syx";
    s.request = dx7_request;
    return s;
}

Script with_realtime(Script s, uint8_t byte, int64_t every_ns)
{
    s.rounds = max_rounds;
    s.realtime = byte;
    s.realtime_ns = every_ns;
    return s;
}

Script k4(const char* name)
{
    Script s = dx7(name);
    s.tem = "K4.TEM";
    s.fixture = "kawai_k4_init_single.syx";
    s.request = k4_request;
    return s;
}

Script d110(const char* name)
{
    Script s = dx7(name);
    s.tem = "D110.TEM";
    s.fixture = "roland_d110_tone_init.syx";
    s.request = d110_request;
    return s;
}

std::vector<Script> scripts()
{
    std::vector<Script> all;
    all.push_back(dx7("AnswerAtOnce"));
    Script late = dx7("AnswerStarting550msAfterTheRequest");
    late.first_delay_ns = 550'000'000;
    all.push_back(late);
    Script gaps = dx7("Gaps400msInsideTheReply");
    gaps.slow_gap_ns = 400'000'000;
    gaps.slow_gaps = 3;
    all.push_back(gaps);
    Script gap = dx7("Gap600msInsideTheReplyIsRefused");
    gap.slow_gap_ns = 600'000'000;
    gap.slow_gaps = 2;
    gap.received = false;
    gap.failure = kM_incomplete;
    all.push_back(gap);
    all.push_back(with_realtime(dx7("Dx7WithActiveSensing"), 0xFE, 300'000'000));
    all.push_back(with_realtime(dx7("Dx7WithMidiClock"), 0xF8, 1'000'000'000 / 48));
    all.push_back(with_realtime(k4("K4WithActiveSensing"), 0xFE, 300'000'000));
    all.push_back(with_realtime(k4("K4WithMidiClock"), 0xF8, 1'000'000'000 / 48));
    all.push_back(with_realtime(d110("D110WithActiveSensing"), 0xFE, 300'000'000));
    all.push_back(with_realtime(d110("D110WithMidiClock"), 0xF8, 1'000'000'000 / 48));
    Script longer = dx7("ReplyLongerThanTheImageIsRefused");
    longer.extra = 5;
    longer.received = false;
    longer.failure = kM_incomplete;
    all.push_back(longer);
    Script hang = d110("FarEndHangsUpMidReply");
    hang.hang_up_after = 100;
    hang.received = false;
    hang.failure = kM_incomplete;
    all.push_back(hang);
    Script trickle = dx7("EscapeEndsATricklingReply");
    trickle.slow_gap_ns = 450'000'000;
    trickle.slow_gaps = 1000;
    trickle.escape_ns = 1'000'000'000;
    trickle.received = false;
    trickle.failure = kM_cancelled;
    all.push_back(trickle);
    return all;
}

Bytes fixture_bytes(const std::string& name)
{
    std::ifstream in(std::string(KELVO_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reply as the far end sends it: the dump, with any bytes too many before its end.
Bytes reply_of(const Script& s)
{
    Bytes reply = fixture_bytes(s.fixture);
    if (!reply.empty())
        reply.insert(reply.end() - 1, static_cast<size_t>(s.extra), 0x00);
    return reply;
}

// What the far end notes for the program side, in memory both processes see.
struct FarLog {
    std::atomic<uint32_t> requests{0};
    int64_t request_end_ns[max_rounds] = {};  // when each request's 0xF7 was read
    std::atomic<int64_t> escape_ns{0};        // when Esc was typed
};

struct Planned {
    int64_t t_ns;
    uint8_t byte;
    bool reply;  // a byte of the reply, counted for the hang-up
};

// The far end: answers each request (a message ending in 0xF7) with the script's reply and
// sends its real-time byte all through, each byte written at its time; ends when the program
// side closes the cable.
[[noreturn]] void play(int master, FarLog* log, const Script& s, const Bytes& reply, int keys)
{
    std::vector<Planned> plan;
    int written_reply = 0;
    for (;;) {
        int64_t now = bench::monotonic_ns();
        size_t due = 0;
        Bytes out;
        while (due < plan.size() && plan[due].t_ns <= now) {
            if (plan[due].reply && s.hang_up_after >= 0 && written_reply >= s.hang_up_after) {
                close(master);
                _exit(0);
            }
            written_reply += plan[due].reply;
            out.push_back(plan[due++].byte);
        }
        plan.erase(plan.begin(), plan.begin() + static_cast<long>(due));
        if (!out.empty() &&
            write(master, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
            _exit(3);
        if (s.escape_ns && log->requests.load() > 0 && log->escape_ns.load() == 0 &&
            now >= log->request_end_ns[0] + s.first_delay_ns + s.escape_ns) {
            const uint8_t esc = 27;
            if (write(keys, &esc, 1) != 1)
                _exit(4);
            log->escape_ns.store(bench::monotonic_ns());
        }

        int64_t next = plan.empty() ? now + 1'000'000'000 : plan.front().t_ns;
        if (s.escape_ns && log->escape_ns.load() == 0 && log->requests.load() > 0)
            next = std::min(next, log->request_end_ns[0] + s.first_delay_ns + s.escape_ns);
        int64_t wait = std::max<int64_t>(0, next - now);
        timespec ts{static_cast<time_t>(wait / 1'000'000'000),
                    static_cast<long>(wait % 1'000'000'000)};
        pollfd m{master, POLLIN, 0};
        int r = ppoll(&m, 1, &ts, nullptr);
        if (r <= 0)
            continue;
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            _exit(0);  // the program side has closed the cable
        int64_t t = bench::monotonic_ns();
        for (ssize_t i = 0; i < n; ++i) {
            uint32_t k = log->requests.load();
            if (buf[i] != 0xF7 || k >= max_rounds)
                continue;
            log->request_end_ns[k] = t;
            log->requests.store(k + 1);
            // The reply, each byte at the wire time after the one before, or after its gap.
            int64_t at = t + s.first_delay_ns;
            std::vector<Planned> round;
            for (size_t j = 0; j < reply.size(); ++j) {
                if (j > 0)
                    at += static_cast<int>(j) <= s.slow_gaps ? s.slow_gap_ns : wire_ns;
                round.push_back({at, reply[j], true});
            }
            // The real-time byte from the request on until after the reply, its phase moved on
            // from one round to the next so that it lands at other places of the reply.
            if (s.realtime_ns > 0) {
                int64_t phase = s.realtime_ns * static_cast<int64_t>(k) / s.rounds;
                for (int64_t rt = t + phase; rt <= at + s.realtime_ns; rt += s.realtime_ns)
                    round.push_back({rt, s.realtime, false});
            }
            plan.insert(plan.end(), round.begin(), round.end());
            std::stable_sort(plan.begin(), plan.end(),
                             [](const Planned& a, const Planned& b) { return a.t_ns < b.t_ns; });
        }
    }
}

// The kit's keyboard: key codes as bytes on a pipe, as the terminal gives them on its
// descriptor, so that a key wakes the kit's wait as a real one does.
class PipeKeys : public ui::HeadlessBackend {
public:
    explicit PipeKeys(int fd) : fd_(fd) {}
    int input_fd() const override { return fd_; }
    bool poll(ui::InputEvent& event) override
    {
        uint8_t key = 0;
        if (read(fd_, &key, 1) != 1)
            return false;
        event.kind = ui::InputEvent::key_press;
        event.key = key;
        return true;
    }

private:
    int fd_;
};

const instrument::InstrumentTemplate* find(const instrument::InstrumentTemplates& all,
                                           const std::string& name)
{
    for (const auto& t : all)
        if (t->name == name)
            return t.get();
    return nullptr;
}

class FarEndScripts : public ::testing::TestWithParam<Script> {
protected:
    void SetUp() override
    {
        mcc_close_nr();
        pc::reset();
        pc::use_real_clock();
        std::vector<std::string> refused;
        ASSERT_TRUE(instrument::load_instrument_templates(KELVO_TEMPLATES_DIR, templates, refused));
        int pipe_fds[2];
        ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK), 0);
        keys_read = pipe_fds[0];
        keys_write = pipe_fds[1];
        keyboard = std::make_unique<PipeKeys>(keys_read);
        vSetBackend(keyboard.get());
        vInit();
        vSetIdle(pc::idle);
    }
    void TearDown() override
    {
        if (card)
            pc::detach(card.get());
        port.reset();
        if (far.pid > 0)
            bench::stop_far_end(far);
        vSetIdle(nullptr);
        vExit();
        vSetBackend(nullptr);
        close(keys_read);
        close(keys_write);
        mcc_close_nr();
        pc::reset();
    }

    instrument::InstrumentTemplates templates;
    int keys_read = -1;
    int keys_write = -1;
    std::unique_ptr<PipeKeys> keyboard;
    bench::FarEnd<FarLog> far;
    std::unique_ptr<instrument::RawPort> port;
    std::unique_ptr<card::Mpu401> card;
};

TEST_P(FarEndScripts, Receive)
{
    const Script& s = GetParam();
    const Bytes reply = reply_of(s);
    ASSERT_GT(reply.size(), 2u) << s.fixture;
    const instrument::InstrumentTemplate* found = find(templates, s.tem);
    ASSERT_NE(found, nullptr) << s.tem;
    template_struct tp = found->record;  // the loaded record; its buffers stay the loader's
    tp.MIDI_interrupt_address = 0x330;
    Bytes request = s.request;
    tp.dump_req_ptr = request.data();
    tp.dump_req_lng = static_cast<int16_t>(request.size());
    ASSERT_EQ(tp.patch_capacity, static_cast<int16_t>(reply.size() - static_cast<size_t>(s.extra)));

    const int keys = keys_write;
    ASSERT_TRUE(bench::start_far_end(far, [&s, &reply, keys](int master, FarLog* log) {
        play(master, log, s, reply, keys);
    }));
    port = bench::open_cable(far);
    ASSERT_NE(port, nullptr);
    card = std::make_unique<card::Mpu401>();
    card->connect(port.get());
    pc::attach(card.get());
    ASSERT_TRUE(bench::tell_far_end_to_begin(far));

    int whole = 0;
    for (int round = 0; round < s.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Bytes before(tp.patch_ptr, tp.patch_ptr + tp.patch_capacity);
        int16_t length_before = tp.patch_lng;
        int64_t called = bench::monotonic_ns();
        int got = 0;
        {
            EscapeCancels esc;
            got = kM_receive_patch(&tp);
        }
        int64_t done = bench::monotonic_ns();

        ASSERT_EQ(far.shared->requests.load(), static_cast<uint32_t>(round + 1));
        int64_t heard = far.shared->request_end_ns[round];
        if (round == 0)
            RecordProperty("request_end_after_call_us", std::to_string((heard - called) / 1000));
        EXPECT_LT(heard - called,
                  static_cast<int64_t>(request.size()) * wire_ns + request_margin_ns)
            << "the request's last byte came " << (heard - called) / 1000 << " us after the call";
        EXPECT_EQ(mcc_is_open(), 0);
        EXPECT_EQ(card->mode(), card::Mpu401Mode::intelligent);
        EXPECT_EQ(card->lost_midi_in(), 0u);
        EXPECT_EQ(got, s.received ? 1 : 0);
        EXPECT_EQ(kM_last_failure(), s.failure);
        Bytes image(tp.patch_ptr, tp.patch_ptr + tp.patch_capacity);
        if (s.received) {
            EXPECT_EQ(tp.patch_lng, static_cast<int16_t>(reply.size()));
            EXPECT_EQ(image, reply);
            whole += got == 1 && image == reply;
        } else {
            EXPECT_EQ(tp.patch_lng, length_before);
            EXPECT_EQ(image, before) << "the image was touched";
        }
        if (s.escape_ns) {
            int64_t typed = far.shared->escape_ns.load();
            ASSERT_NE(typed, 0);
            RecordProperty("ended_after_escape_us", std::to_string((done - typed) / 1000));
            EXPECT_LT(done - typed, escape_bound_ns)
                << "the receive ended " << (done - typed) / 1000 << " us after Esc";
        }
    }
    if (s.received) {
        EXPECT_EQ(whole, s.rounds);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, FarEndScripts, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<Script>& script) {
                             return std::string(script.param.name);
                         });

}  // namespace
