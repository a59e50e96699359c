#include "instrument/sound_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "protocol/midi_bytes.h"

namespace instrument {

namespace {

// Below this the sound is taken for silence (about -80 dB of full scale).
constexpr float silence = 1e-4f;
// A pause longer than this, with no key down, ends a performance.
constexpr double pause_seconds = 1.0;
// The silence a performance ends with.
constexpr double end_seconds = 0.05;
// Silence held back from a file, at most (a pause that ends a performance is shorter).
constexpr double longest_held_seconds = 2 * pause_seconds;
// The release of the last notes is played for at most this long when the sound ends.
constexpr double longest_release_seconds = 5.0;
// What a device is given beyond its buffer, so that a note played now lands ahead of what is
// already rendered.
constexpr size_t device_margin_frames = SoundPlayer::block_frames;
// How long the thread naps with nothing to do, or caught up with a file. Each wake-up of the
// engine costs the MIDI side some of its cache, so a file, which need not keep up with
// anything, is rendered in stretches of this length.
constexpr auto idle_wait = std::chrono::milliseconds(50);
constexpr auto file_wait = std::chrono::milliseconds(50);

size_t key_of(uint8_t status, uint8_t note)
{
    return static_cast<size_t>(status & midi::channel_mask) * 128 + (note & 0x7F);
}

bool is_note_on(const uint8_t* m) { return (m[0] & midi::kind_mask) == midi::note_on && m[2] != 0; }

bool is_note_off(const uint8_t* m)
{
    uint8_t kind = m[0] & midi::kind_mask;
    return kind == midi::note_off || (kind == midi::note_on && m[2] == 0);
}

bool ends_all_notes(const uint8_t* m)
{
    return (m[0] & midi::kind_mask) == midi::control_change && m[1] >= midi::all_notes_off;
}

}  // namespace

SoundPlayer::SoundPlayer(std::unique_ptr<SoundEngine> engine, std::unique_ptr<AudioOutput> output,
                         Kind kind)
    : engine_(std::move(engine)), output_(std::move(output)), kind_(kind), ring_(queue_size)
{
    block_.assign(block_frames, 0.0f);
    events_.reserve(queue_size);
    thread_ = std::thread([this] { run(); });
}

SoundPlayer::~SoundPlayer() { finish(); }

void SoundPlayer::finish()
{
    if (!thread_.joinable())
        return;
    finishing_.store(true);
    wake_.notify_one();
    thread_.join();
}

unsigned SoundPlayer::underruns() const { return output_ ? output_->underruns() : 0; }

bool SoundPlayer::push(const Item& item)
{
    size_t head = head_.load(std::memory_order_relaxed);
    while (kind_ == Kind::whole && head - tail_.load(std::memory_order_acquire) >= queue_size)
        std::this_thread::sleep_for(file_wait);
    if (head - tail_.load(std::memory_order_acquire) >= queue_size) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ring_[head % queue_size] = item;
    head_.store(head + 1, std::memory_order_release);
    if (sleeping_.load(std::memory_order_relaxed))
        wake_.notify_one();
    return true;
}

void SoundPlayer::voice(const Dx7Voice& v, uint64_t t_us)
{
    Item item{t_us, true, {0, 0, 0}, v};
    push(item);
}

void SoundPlayer::message(const uint8_t* msg, size_t n, uint64_t t_us)
{
    if (n < 1 || !midi::is_status(msg[0]) || msg[0] > midi::last_channel_status ||
        n < 1 + static_cast<size_t>(midi::data_length(msg[0])))
        return;
    Item item{t_us, false, {msg[0], n > 1 ? msg[1] : uint8_t{0}, n > 2 ? msg[2] : uint8_t{0}}, {}};
    // The keys change only with an event the sound side gets: a lost release leaves the key
    // down here too, so that the next release of it is not dropped as a copy.
    if (is_note_on(item.msg) || is_note_off(item.msg)) {
        size_t key = key_of(item.msg[0], item.msg[1]);
        bool on = is_note_on(item.msg);
        if (down_[key] == on || !push(item))
            return;
        down_[key] = on;
        return;
    }
    if (push(item) && ends_all_notes(item.msg))
        for (size_t k = 0; k < 128; ++k)
            down_[key_of(item.msg[0], 0) + k] = false;
}

void SoundPlayer::time(uint64_t t_us)
{
    if (t_us > clock_us_.load(std::memory_order_relaxed))
        clock_us_.store(t_us, std::memory_order_release);
}

void SoundPlayer::take_queue()
{
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t head = head_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        const Item& item = ring_[tail % queue_size];
        // The instrument's own playing and what comes in on the cable are each in time order;
        // between them, an item goes after every one that is not later.
        auto at = pending_.end();
        while (at != pending_.begin() && std::prev(at)->t_us > item.t_us)
            --at;
        pending_.insert(at, item);
    }
    tail_.store(tail, std::memory_order_release);
}

uint64_t SoundPlayer::frame_of(uint64_t t_us) const
{
    if (t_us <= anchor_us_)
        return anchor_frame_;
    double frames = static_cast<double>(t_us - anchor_us_) * engine_->sample_rate() / 1e6;
    return anchor_frame_ + static_cast<uint64_t>(frames);
}

// The events of the coming block, at their frames in it (one that is late comes at once),
// taken from the pending ones; the block ends before a voice change, which is made first.
size_t SoundPlayer::due_events(size_t frames, std::vector<SoundEvent>& events)
{
    events.clear();
    const uint64_t start = frames_out_.load(std::memory_order_relaxed);
    while (!pending_.empty()) {
        const Item& item = pending_.front();
        uint64_t at = std::max(frame_of(item.t_us), start);
        if (at >= start + frames)
            break;
        if (item.is_voice) {
            if (at > start)
                return static_cast<size_t>(at - start);
            engine_->set_voice(item.voice.data(), item.voice.size());
            pending_.pop_front();
            continue;
        }
        events.push_back(
            SoundEvent{static_cast<uint32_t>(at - start), item.msg[0], item.msg[1], item.msg[2]});
        pending_.pop_front();
    }
    return frames;
}

void SoundPlayer::note_keys(const SoundEvent& e)
{
    const uint8_t m[3] = {e.status, e.data1, e.data2};
    if (is_note_on(m) || is_note_off(m)) {
        size_t key = key_of(e.status, e.data1);
        bool on = is_note_on(m);
        if (sounding_[key] != on)
            keys_sounding_ += on ? 1 : -1;
        sounding_[key] = on;
    } else if (ends_all_notes(m)) {
        for (size_t k = 0; k < 128; ++k) {
            size_t key = key_of(e.status, 0) + k;
            if (sounding_[key])
                --keys_sounding_;
            sounding_[key] = false;
        }
    }
}

// Releases for every key sounding, after the block's last event (which may strike one).
void SoundPlayer::release_keys(std::vector<SoundEvent>& events) const
{
    const uint32_t at = events.empty() ? 0 : events.back().frame;
    std::vector<bool> down = sounding_;
    for (const SoundEvent& e : events) {
        const uint8_t m[3] = {e.status, e.data1, e.data2};
        if (is_note_on(m) || is_note_off(m))
            down[key_of(e.status, e.data1)] = is_note_on(m);
    }
    for (size_t key = 0; key < down.size(); ++key)
        if (down[key])
            events.push_back(SoundEvent{at, static_cast<uint8_t>(midi::note_off | key / 128),
                                        static_cast<uint8_t>(key % 128), 0x40});
}

// Renders up to `frames` and says whether the performance goes on.
bool SoundPlayer::render_block(size_t frames)
{
    frames = due_events(frames, events_);
    if (frames == 0)
        return true;
    // Keys still down when everything given has been played are let go, so that the sound
    // ends with their release instead of holding the thread, and a file, for ever.
    if (all_given_ && pending_.empty())
        release_keys(events_);
    engine_->render(block_.data(), frames, events_.data(), events_.size());
    for (const SoundEvent& e : events_)
        note_keys(e);
    float peak = 0.0f;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::fabs(block_[i]));
    emit(block_.data(), frames, peak < silence);
    frames_out_.fetch_add(frames, std::memory_order_relaxed);

    if (keys_sounding_ > 0) {
        silent_frames_ = 0;
        released_frames_ = 0;
        return true;
    }
    released_frames_ += frames;
    silent_frames_ = peak < silence ? silent_frames_ + frames : 0;
    const double rate = engine_->sample_rate();
    const bool ending = all_given_ && pending_.empty();
    const double pause = ending ? end_seconds : pause_seconds;
    const bool more_to_come = kind_ == Kind::whole && (!all_given_ || !pending_.empty());
    if (!more_to_come && static_cast<double>(silent_frames_) >= pause * rate)
        return false;
    // The release of the last notes has been played as long as it may be, and what comes
    // next, if anything, is further off than that.
    if (!more_to_come && static_cast<double>(released_frames_) >= longest_release_seconds * rate &&
        (pending_.empty() || frame_of(pending_.front().t_us) > frames_out_.load()))
        return false;
    return true;
}

// A device is fed all the time it plays. A file gets silence only where sound follows it, so
// that a performance ends where its sound does, whenever the thread came to see the silence.
void SoundPlayer::emit(const float* samples, size_t frames, bool quiet)
{
    if (!output_)
        return;
    if (output_->real_time()) {
        output_->write(samples, frames);
        return;
    }
    if (quiet) {
        held_.insert(held_.end(), samples, samples + frames);
        // Only a performance given whole keeps a pause this long; it is written as it goes.
        if (held_.size() < longest_held_seconds * engine_->sample_rate())
            return;
        output_->write(held_.data(), held_.size());
        held_.clear();
        return;
    }
    if (!held_.empty())
        output_->write(held_.data(), held_.size());
    held_.clear();
    output_->write(samples, frames);
}

void SoundPlayer::end_performance()
{
    active_ = false;
    if (!output_)
        return;
    const size_t fade = static_cast<size_t>(engine_->sample_rate() * end_seconds);
    if (!output_->real_time() && !held_.empty())
        output_->write(held_.data(), std::min(fade, held_.size()));
    held_.clear();
    output_->pause();
}

// Before a performance starts, a voice is taken at once and a release of keys that do not
// sound is dropped, so that neither starts the sound with nothing to hear. False when nothing
// is left to start it.
bool SoundPlayer::start_performance()
{
    while (!pending_.empty()) {
        const Item& item = pending_.front();
        if (item.is_voice) {
            engine_->set_voice(item.voice.data(), item.voice.size());
        } else if (keys_sounding_ == 0 && (is_note_off(item.msg) || ends_all_notes(item.msg))) {
        } else {
            return true;
        }
        pending_.pop_front();
    }
    return false;
}

void SoundPlayer::run()
{
    const bool device = output_ && output_->real_time();
    for (;;) {
        // Read before the queue is taken, so that what was given before them is in it: the end,
        // and the clock a file is rendered up to (an event given after the queue was read
        // would otherwise fall in a block already rendered, and come late).
        all_given_ = finishing_.load();
        clock_seen_us_ = clock_us_.load(std::memory_order_acquire);
        take_queue();
        if (!active_) {
            if (pending_.empty()) {
                if (all_given_)
                    break;
                std::unique_lock<std::mutex> lock(wake_mutex_);
                sleeping_.store(true);
                wake_.wait_for(lock, idle_wait);
                sleeping_.store(false);
                continue;
            }
            if (!start_performance())
                continue;
            active_ = true;
            anchor_us_ = pending_.front().t_us;
            anchor_frame_ = frames_out_.load() +
                            (device ? output_->latency_frames() + device_margin_frames : 0);
            silent_frames_ = 0;
            released_frames_ = 0;
        }
        size_t frames = block_frames;
        if (!device && !all_given_) {
            // A file is rendered as far as the instrument's clock has come, or the events.
            uint64_t reached = clock_seen_us_;
            if (!pending_.empty())
                reached = std::max(reached, pending_.back().t_us);
            uint64_t until = frame_of(reached);
            uint64_t out = frames_out_.load();
            // Caught up: a short nap, which the MIDI side is not asked to cut short (a wake-up
            // for each of its events would cost it more than the nap costs the sound).
            if (until <= out) {
                std::this_thread::sleep_for(file_wait);
                continue;
            }
            frames = static_cast<size_t>(std::min<uint64_t>(until - out, block_frames));
        }
        if (!render_block(frames))
            end_performance();
    }
}

}  // namespace instrument
