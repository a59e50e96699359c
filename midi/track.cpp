// Track record and playback. The card does the musical work: recording, it time-stamps what
// arrives and hands it over, and the decoder stores it; playing, it asks for the next event
// whenever it needs one, and this module answers from its main loop.
#include "midi/track.h"

#include "mcc/coproc.h"
#include "mcc/mcc.h"
#include "mcc/mclk.h"
#include "midi/midi.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"
#include "ui/kit.h"

namespace {

constexpr uint16_t beat_ticks = 96;

uint8_t ptrack[track_buffer_size];
uint16_t tracksize = 0;
uint16_t recflag = 0;
uint16_t trkp = 0;  // playback position in ptrack
uint16_t cmdl = 2;
int window = 0;
const auto& midi_dl = midi::data_lengths;

uint16_t beat_efw = 0;
int beats = 1;
int trqx = -1;

void start_beats()
{
    beat_efw = 0;
    beats = 1;
    vPut(4, 2, v_normal, "Beat %-3d", beats);
    trqx = set_trq(&beat_efw, beat_ticks);
}

void beat_step()
{
    if (beat_efw == 0)
        return;
    clear_efw(&beat_efw);
    set_trq_time(trqx, beat_ticks);
    ++beats;
    vPut(4, 7, v_normal, "%-3d", beats);
}

void press_any_key()
{
    vPut(8, 2, v_normal, "Press any key to continue.");
    vKeyFlush();
    vKeyRead();
}

void close_window()
{
    vCursorOn();
    vWindowDelete(window);
}

// The waits of the stop sequences had no bound: a card that stops answering must not hang
// the program, so each gives up after the stop bound.
template <typename Done>
void wait_feeding(Done done, bool feed)
{
    uint64_t deadline = pc::now_us() + timeouts::stop_wait_us;
    for (;;) {
        if (feed)
            tdr();
        if (done() || pc::now_us() >= deadline)
            return;
        pc::wait_until(deadline);
    }
}

// The next byte of the track. Past the recorded bytes there is nothing to read; a zero data
// byte stands in so that an event cut short still goes out whole.
uint8_t next_track_byte()
{
    if (trkp >= tracksize)
        return 0;
    return ptrack[trkp++];
}

}  // namespace

uint16_t mddl(uint16_t status) { return midi_dl[(status & 0x70) >> 4]; }

void setupmcc()
{
    mcc_reset();
    mcc_command(mpu::measure_end_off);  // no measure-end marks in the recording
    mcc_command(mpu::timebase_96);
    mcc_command(mpu::conductor_off);
    mcc_command(mpu::set_tempo);
    mcc_put(66);
    mcc_command(mpu::all_thru_off);
    mcc_command(mpu::thru_on);
    mcc_command(mpu::bender_on);
    mcc_command(mpu::set_channels_1_8);  // every channel is recorded
    mcc_put(0xFF);
    mcc_command(mpu::set_channels_9_16);
    mcc_put(0xFF);
    mcc_command(mpu::set_clocks_per_beat);  // the metronome's beat is a quarter note
    mcc_put(24);
    mcc_command(mpu::set_beats_per_measure);
    mcc_put(4);
    mcc_command(mpu::metronome_off);
    mcc_command(mpu::set_clock_interval);  // a clock message every 4 ticks
    mcc_put(16);
    mclk_init(4);
    set_slih(coproc_slih);
}

void makeseqwindow()
{
    vCursorOff();
    window = vWindowAdd(7, 20, 17, 59);
    vWindowSetRules(window, 0x8A);
    vWindowGoto(window);
}

// One event of the track for each request of the card. The running status is the track's and
// only a channel status changes it: a measure mark or the end mark carries no data and leaves
// it as it was, as the card itself keeps it.
void tdr()
{
    if (track_efw(0) == 0)
        return;
    if (trkp >= tracksize) {  // a track without its end mark still ends
        mcc_put(0);
        mcc_put(mpu::data_end);
        return;
    }
    uint8_t timing = next_track_byte();
    mcc_put(timing);
    if (timing == mpu::timing_overflow)
        return;
    uint8_t byte = next_track_byte();
    mcc_put(byte);
    if (midi::is_status(byte)) {
        uint16_t n = mddl(byte);
        if (byte < midi::sysex_start)
            cmdl = n;
        for (uint16_t i = 0; i < n; ++i)
            mcc_put(next_track_byte());
        return;
    }
    if (cmdl == 2)
        mcc_put(next_track_byte());
}

int kM_record(template_struct* tp)
{
    if (!tp || !open_mcc(tp->MIDI_interrupt_address))
        return 0;
    rec_init(ptrack, track_buffer_size);
    setupmcc();
    makeseqwindow();
    vPut(2, 2, v_normal, "Recording... press any key to stop.");
    start_beats();
    mclk_start();
    mcc_command(mpu::start_record);
    mcc_command(mpu::metronome_on);
    for (;;) {
        if (vKeyCheck())
            break;
        beat_step();
        if (rec_overflow()) {
            vPut(4, 13, v_normal, "Recording track full!");
            break;
        }
    }
    vKeyFlush();
    mcc_command(mpu::stop_record);
    wait_feeding([] { return recordend_efw() != 0; }, false);
    mcc_command(mpu::metronome_off);
    mclk_stop();
    end_trq(trqx);
    recflag = 1;
    tracksize = rec_bytes();
    vPut(6, 2, v_normal, "%d bytes recorded.", tracksize);
    press_any_key();
    close_window();
    return 1;
}

int kM_playback(template_struct* tp)
{
    if (!tp || !open_mcc(tp->MIDI_interrupt_address))
        return 0;
    makeseqwindow();
    if (recflag == 0) {
        vPut(6, 2, v_normal, "No music recorded.");
        press_any_key();
        vKeyFlush();
        close_window();
        return 1;
    }
    vPut(2, 2, v_normal, "Playback... press any key to stop.");
    trkp = 0;
    cmdl = 2;
    setupmcc();
    start_beats();
    mcc_command(mpu::set_active_tracks);  // only track 1 plays
    mcc_put(0x01);
    mcc_command(mpu::clear_play_counters);
    mclk_start();
    mcc_command(mpu::start_play);

    uint16_t eotflag = 0;
    while (!vKeyCheck() && eotflag == 0) {
        tdr();
        beat_step();
        eotflag = playend_efw();
    }

    // The card is fed all through the stop, so that it is never left waiting for an event
    // while it finishes the tick it is in.
    clock_efw();
    wait_feeding([] { return clock_efw() != 0; }, true);
    uint64_t deadline = pc::now_us() + timeouts::stop_wait_us;
    while (!mcc_command(mpu::stop_play) && pc::now_us() < deadline)
        tdr();
    wait_feeding([] { return clock_efw() != 0; }, true);

    mclk_stop();
    end_trq(trqx);
    if (eotflag != 0) {
        vPut(6, 2, v_normal, "End of recorded music.");
        press_any_key();
    }
    vKeyFlush();
    close_window();
    return 1;
}

const uint8_t* kM_track_data() { return ptrack; }
uint16_t kM_track_size() { return tracksize; }
