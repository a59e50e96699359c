// Whatever the card sends in intelligent mode, the decoder keeps to its record buffer: the
// count never passes the buffer, what is stored stays as it was stored, and a buffer that
// fills ends with the end mark that playback stops at. The first two bytes give the buffer's
// size (exactly that much is allocated), the rest is the card's stream; now and then the main
// line takes the event flag words, as the program's loops do.
//
// max_len: 2048 (room for buffers that fill, and the run stays quick)
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mcc/coproc.h"
#include "mcc/mclk.h"

namespace {

using fuzz::check;

int requests = 0;
void count_request() { ++requests; }

void take_flags()
{
    for (int n = 0; n < 8; ++n)
        track_efw(n);
    conductor_efw();
    clock_efw();
    playend_efw();
    recordend_efw();
    measurend_efw();
    cuepoint_efw();
    strk_end_efw();
    realtime_efw();
    while (ackn_efw() != 0) {
    }
    uint16_t position;
    spp_efw(&position);
    uint8_t time[4];
    smpte_efw(time);
    midi_clock();
}

// Whatever the last input left the decoder in the middle of, these bytes end it, with no
// buffer to store into, and leave a note-on's running status: every input starts the same.
void start_afresh()
{
    rec_init(nullptr, 0);
    static const uint8_t resync[] = {0xF7, 0xF7, 0xF7, 0xF7, 0x00, 0x90, 0x00, 0x00};
    for (uint8_t b : resync)
        coproc_slih(b);
    mclk_init(4);
    take_flags();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool hooked = (set_tdr_routine(count_request), set_cdr_routine(count_request), true);
    (void)hooked;
    fuzz::reader in{data, size};
    start_afresh();
    const uint16_t room = static_cast<uint16_t>((in.byte() | (in.byte() << 8)) % 9000);
    auto buffer = std::make_unique<uint8_t[]>(room);
    rec_init(buffer.get(), room);
    std::vector<uint8_t> stored;  // what the buffer held after each byte, as far as counted

    while (in.size > 0) {
        uint8_t b = in.byte();
        coproc_slih(b);
        uint16_t count = rec_bytes();
        check(count <= room && count >= stored.size());
        stored.insert(stored.end(), buffer.get() + stored.size(), buffer.get() + count);
        if (b == 0xFE && (in.size & 7) == 0)
            take_flags();
    }
    check(std::equal(stored.begin(), stored.end(), buffer.get()));
    if (rec_overflow() && room >= 2) {
        size_t n = stored.size();
        check(n >= 2 && stored[n - 2] == 0x00 && stored[n - 1] == 0xFC);
    }
    rec_init(nullptr, 0);
    return 0;
}
