// The built-in instrument's sound: the voice and the channel messages it plays, each with its
// time on the instrument's clock, rendered on a thread of its own into an audio output. The
// MIDI side only puts events into a queue that it never waits on: no byte on the cable is late
// for the sound, and a queue that is full loses the event (counted) rather than stall it.
//
// The times keep their spacing in the sound. After a second of silence with no key down the
// sound stops, and the next event starts it again at once: a file holds the performances one
// after the other without the pauses between them, and a device is not fed silence.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "instrument/audio_output.h"
#include "instrument/dx7_voice.h"
#include "instrument/sound_engine.h"

namespace instrument {

class SoundPlayer {
public:
    static constexpr size_t queue_size = 1024;
    static constexpr size_t block_frames = 256;

    // `live`: the instrument's playing, as above. `whole`: a performance given in one go, with
    // its pauses played as long as they are, and a full queue waited on instead of losing
    // events.
    enum class Kind { live, whole };
    SoundPlayer(std::unique_ptr<SoundEngine> engine, std::unique_ptr<AudioOutput> output,
                Kind kind = Kind::live);
    // Plays out everything given, release of the last notes included, then stops.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // The MIDI side's calls, from one thread.
    // The voice that sounds from `t_us` on.
    void voice(const Dx7Voice& v, uint64_t t_us);
    // A channel message (status included). A key that is already down is not struck again, and
    // one that is up is not released again, so that two copies of the same playing (the
    // instrument's own phrase and the card's thru of it) sound as one.
    void message(const uint8_t* msg, size_t n, uint64_t t_us);
    // The instrument's clock has come to `t_us`: a file's sound may be rendered up to there.
    void time(uint64_t t_us);

    // Renders everything given, and the release of the last notes, and ends the thread.
    void finish();

    // What the sound side counts: events the full queue lost, the device's underruns, frames
    // rendered.
    unsigned lost_events() const { return lost_.load(); }
    unsigned underruns() const;
    uint64_t frames_rendered() const { return frames_out_.load(); }

private:
    struct Item {
        uint64_t t_us;
        bool is_voice;
        uint8_t msg[3];
        Dx7Voice voice;
    };
    bool push(const Item& item);
    void run();
    void take_queue();
    uint64_t frame_of(uint64_t t_us) const;
    size_t due_events(size_t frames, std::vector<SoundEvent>& events);
    void note_keys(const SoundEvent& e);
    void release_keys(std::vector<SoundEvent>& events) const;
    bool render_block(size_t frames);
    bool start_performance();
    void emit(const float* samples, size_t frames, bool quiet);
    void end_performance();

    std::unique_ptr<SoundEngine> engine_;
    std::unique_ptr<AudioOutput> output_;
    Kind kind_;

    // The queue: written by the MIDI side only, read by the sound thread only.
    std::vector<Item> ring_;
    std::atomic<size_t> head_{0};  // next to write
    std::atomic<size_t> tail_{0};  // next to read
    std::atomic<unsigned> lost_{0};
    std::atomic<uint64_t> clock_us_{0};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> sleeping_{false};
    std::mutex wake_mutex_;
    std::condition_variable wake_;

    // The MIDI side's keys.
    std::vector<bool> down_ = std::vector<bool>(16 * 128, false);

    // The sound thread's.
    std::deque<Item> pending_;
    // Everything the MIDI side gives is in pending_: finish() had been called before the queue
    // was last taken. Only then may the last keys be let go, or the thread end.
    bool all_given_ = false;
    // The instrument's clock as it was before the queue was last taken.
    uint64_t clock_seen_us_ = 0;
    bool active_ = false;
    uint64_t anchor_us_ = 0;
    uint64_t anchor_frame_ = 0;
    std::atomic<uint64_t> frames_out_{0};
    uint64_t silent_frames_ = 0;
    uint64_t released_frames_ = 0;
    int keys_sounding_ = 0;
    std::vector<bool> sounding_ = std::vector<bool>(16 * 128, false);
    std::vector<float> block_;
    std::vector<float> held_;  // silence not yet written to a file
    std::vector<SoundEvent> events_;

    std::thread thread_;
};

}  // namespace instrument
