// System Exclusive messages through the card in UART mode: one sent, or a request sent and
// the instrument's reply collected. Each entry point leaves the card reset and the driver
// closed.
#pragma once

#include <cstdint>

#include "midi/midi.h"

int open_mcc(int port);
// False when the user cancelled it (the failure is then kM_cancelled).
bool sysex_send(const uint8_t* buffer, int16_t length);
// What tells the reply from other complete messages on the cable: not the request just sent
// (a far end that echoes, a soft thru or a merge loop, gives it back), and no byte other than
// the constant the patch image holds at its offset (`constant[i]` for offset i, -1 where any
// byte may stand). A message that is either one is passed over, and the reply is waited for
// under the same time-outs. Null members ask nothing.
struct reply_filter {
    const uint8_t* request = nullptr;
    int16_t request_length = 0;
    const int16_t* constant = nullptr;
    int constant_length = 0;
};

// Collects a reply from its 0xF0 up to and including its 0xF7 into at most `capacity` bytes,
// passing over the messages `filter` tells apart from it. On success the count is written to
// `length`; on failure it is not, and what came stays in the buffer.
int sysex_receive(uint8_t* buffer, uint16_t capacity, int16_t* length,
                  const reply_filter& filter = {});
// Both refuse a message with a byte of 0x80 or above between its first and its last byte
// before the card is touched: nothing is sent and the failure is kM_uncarriable.
int send_sysex(int port, const uint8_t* buffer, int16_t length);
// The reply passes `constant` (as in reply_filter; null for none) and is not the request.
int dump_req(int port, const uint8_t* request, int16_t request_length, uint8_t* buffer,
             uint16_t capacity, int16_t* length, const int16_t* constant = nullptr,
             int constant_length = 0);

// The steps the entry points are made of, for a transfer of many messages on one opening of
// the card (a bank, slot by slot).
// False for a message with a byte of 0x80 or above between its first and its last byte.
bool sysex_carriable(const uint8_t* buffer, int16_t length);
// Opens the card with the receive ring as the interrupt path's handler (`replies`) or none
// (whatever comes is dropped). False when it cannot be opened (the failure is then
// kM_no_interface), the card then untouched.
bool sysex_open(int port, bool replies);
// Switches the open card to UART mode, once before the first message.
void sysex_uart_mode();
// The bytes out at the card's pace, `sent` told the count after each; false when the user
// cancelled before one of them.
bool sysex_put(const uint8_t* buffer, int16_t length, kM_progress_fn sent);
// The settle wait after a message; false when the user cancelled it.
bool sysex_settle();
// A request out (followed by the settle wait when `settle`) and its reply collected, as
// sysex_receive does, on a card open for replies and in UART mode: the request given back is
// passed over, and so is a message that does not fit `constant` (as in reply_filter).
int sysex_request_reply(const uint8_t* request, int16_t request_length, bool settle,
                        uint8_t* buffer, uint16_t capacity, int16_t* length,
                        const int16_t* constant = nullptr, int constant_length = 0);
// The card reset, which ends UART mode, and the driver closed.
void sysex_close();

// Set by the operations above; the reason of the last failure.
void kM_set_failure(kM_failure failure);
