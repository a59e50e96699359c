// The MPU-401 on the PC's bus: DATA at its base port, STATUS/COMMAND at base + 1, one interrupt
// line, a MIDI IN and a MIDI OUT paced at the wire's 3125 bytes a second.
//
// It is a discrete-event model: the platform advances it to the present at every delivery
// point, and it reports when it next has something to do (a tick of its clock that plays,
// records, clicks or tells the host something, a byte finishing on the wire, a byte due from the
// far end, the end of a busy spell), so that waits under the virtual clock jump straight to the
// next thing that happens and a wait on the real clock sleeps through the ticks that only count.
#pragma once

#include "card/midi_port.h"
#include "platform/pc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace card {

struct Mpu401Settings {
    uint16_t base_port = 0x330;
    // 2 by default; 3, 5 or 7 exercise line detection; any other line the driver cannot find.
    int irq_line = 2;
    // A reset in UART mode goes unacknowledged on the reference card, acknowledged on many
    // compatible ones.
    bool uart_reset_acknowledged = false;
    // Recording leaves out a status equal to the previous recorded one unless this is set.
    bool record_full_status = false;
    // The metronome is the card's own click, counted; this sends it as a note on channel 10.
    bool metronome_as_note = false;
    // MIDI bytes received in UART mode wait for the host in a FIFO this deep, as on compatible
    // cards (the reference card holds hardly more than its data latch). A byte that finds it
    // full is lost and counted, so a host that leaves the card unserviced loses bytes.
    std::size_t uart_in_fifo = 16;
};

enum class Mpu401Mode { intelligent, uart };

class Mpu401 : public pc::Device {
public:
    using Settings = Mpu401Settings;
    using Mode = Mpu401Mode;

    static constexpr uint64_t byte_us = 320;         // one MIDI byte on the wire
    static constexpr uint64_t write_busy_us = 10;    // taking a byte from the host
    static constexpr uint64_t reset_busy_us = 2000;  // a reset
    static constexpr uint8_t version = 0x15;
    static constexpr uint8_t revision = 0x01;

    explicit Mpu401(const Settings& settings = Settings{});

    // The far end of the cable; null leaves it uncabled.
    void connect(MidiPort* port);

    // The bus.
    bool owns(uint16_t port) const override;
    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    uint64_t next_event_us() const override;
    void advance_to(uint64_t t_us) override;
    int wait_fd() const override;
    bool interrupts_possible() const override;

    // For tests and diagnostics.
    const Settings& settings() const { return settings_; }
    Mode mode() const { return mode_; }
    bool playing() const { return playing_; }
    bool recording() const { return recording_; }
    int tempo() const { return tempo_; }
    int timebase() const { return timebase_; }
    int metronome_clicks() const { return clicks_; }
    int accented_clicks() const { return accented_clicks_; }
    std::size_t bytes_waiting() const { return to_host_.size(); }
    uint64_t dropped_bytes() const { return dropped_to_host_; }
    // MIDI bytes lost in UART mode because the host had left the FIFO full.
    uint64_t lost_midi_in() const { return lost_midi_in_; }

private:
    enum class Answer : uint8_t { none, message, wait, end };

    struct Track {
        bool active = false;
        bool need_request = false;
        uint32_t last_tick = 0;  // play tick of the previous event
        uint8_t running_status = 0;
        // The answer being written by the host.
        int parse = 0;  // 0 timing, 1 status, 2 data
        uint8_t timing = 0;
        std::array<uint8_t, 3> msg{};
        int msg_len = 0;
        int msg_need = 0;
        // The event ready to go.
        bool ready = false;
        Answer kind = Answer::none;
        uint32_t due_tick = 0;
    };

    struct WireByte {
        uint8_t byte;
        uint64_t done_us;
    };

    // Host side (mpu401.cpp).
    void reset_card();
    void command(uint8_t cmd);
    void data_command(uint8_t cmd, uint8_t value);
    void host_data(uint8_t value);
    void to_host(const uint8_t* bytes, std::size_t n);
    void to_host(uint8_t byte) { to_host(&byte, 1); }
    void update_line();
    bool ready_for_write() const;

    // Time and playing (mpu401_play.cpp).
    void start_clock_if_needed();
    void stop_clock_if_idle();
    void restart_clock_phase();
    void schedule_next_tick();
    uint64_t tick_divisor() const;
    uint64_t next_busy_tick_us() const;
    void tempo_changed();
    void on_tick();
    void start_play();
    void stop_play();
    void end_sounding_notes();
    void issue_request();
    void answer_byte(uint8_t value);
    void fire_due_events();
    void fire(int track);
    void note_played(const uint8_t* msg, int n);
    void click();
    uint32_t beat_ticks() const;

    // MIDI side (mpu401_midi.cpp).
    void send_out(const uint8_t* bytes, std::size_t n);
    void send_out(uint8_t byte) { send_out(&byte, 1); }
    void send_channel_message(const uint8_t* msg, std::size_t n);
    uint64_t next_in_us() const;
    void take_input(uint64_t t_us, bool announced);
    void midi_in(uint8_t byte);
    void channel_message_in(const uint8_t* msg, std::size_t n);
    void system_message_in(const uint8_t* msg, std::size_t n);
    void start_record();
    void stop_record();

    Settings settings_;
    MidiPort* port_ = nullptr;
    uint64_t now_ = 0;

    // Bus state.
    std::deque<uint8_t> to_host_;
    uint8_t data_latch_ = 0xFF;
    bool line_up_ = false;
    uint64_t busy_until_ = 0;
    int pending_data_cmd_ = -1;
    uint64_t dropped_to_host_ = 0;
    uint64_t lost_midi_in_ = 0;

    // Modes and switches.
    Mode mode_ = Mode::intelligent;
    bool playing_ = false;
    bool recording_ = false;
    bool thru_ = true;
    bool all_thru_off_ = false;
    bool measure_end_ = true;
    bool bender_ = false;
    bool conductor_ = false;
    bool clock_to_host_ = false;
    bool metronome_ = false;
    bool metronome_accents_ = false;
    bool exclusive_to_host_ = false;
    bool common_to_host_ = false;
    bool realtime_to_host_ = false;
    uint16_t channel_mask_ = 0xFFFF;
    uint8_t active_tracks_ = 0;

    // Time.
    int tempo_ = 100;
    int timebase_ = 120;
    int relative_tempo_ = 0x40;
    int clocks_per_beat_ = 12;
    int beats_per_measure_ = 8;
    int clock_interval_ = 240;  // in quarter ticks
    bool clock_running_ = false;
    uint64_t next_tick_us_ = 0;
    uint64_t tick_rem_ = 0;
    int clock_phase_ = 0;  // quarter ticks since the last clock-to-host message
    uint32_t metro_tick_ = 0;

    // Playing.
    std::array<Track, 8> tracks_{};
    int outstanding_ = -1;
    bool all_end_sent_ = false;
    uint32_t play_tick_ = 0;
    std::array<uint8_t, 16 * 128 / 8> sounding_{};  // notes on, by channel and key
    uint16_t channels_used_ = 0;

    // Recording.
    uint32_t record_tick_ = 0;
    uint32_t record_mark_ = 0;  // record tick of the last event, overflow or mark
    uint8_t record_status_ = 0;

    // MIDI IN.
    uint64_t in_ready_us_ = 0;
    uint8_t in_status_ = 0;
    std::array<uint8_t, 3> in_msg_{};
    int in_len_ = 0;
    int in_need_ = 0;
    bool in_exclusive_ = false;
    std::array<uint8_t, 256> in_sysex_{};
    std::size_t in_sysex_len_ = 0;
    bool in_sysex_cut_ = false;

    // MIDI OUT.
    std::deque<WireByte> wire_;
    uint64_t wire_free_us_ = 0;

    // Metronome.
    int clicks_ = 0;
    int accented_clicks_ = 0;
};

}  // namespace card
