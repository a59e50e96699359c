#include "instrument/channel_parser.h"

#include "protocol/midi_bytes.h"

namespace instrument {

bool ChannelParser::feed(uint8_t byte)
{
    if (midi::is_real_time(byte))
        return false;  // between any two bytes, and no part of the message
    if (midi::is_status(byte)) {
        // System Exclusive and System Common end the run.
        status = byte <= midi::last_channel_status ? byte : 0;
        msg[0] = status;
        have = 1;
        need = status != 0 ? 1 + static_cast<size_t>(midi::data_length(status)) : 0;
        return false;
    }
    if (status == 0)
        return false;
    if (have == 0 || have >= need) {
        msg[0] = status;
        have = 1;
    }
    msg[have++] = byte;
    return have == need;
}

}  // namespace instrument
