// System Exclusive messages through the card in UART mode: one sent, or a request sent and
// the instrument's reply collected. Each entry point leaves the card reset and the driver
// closed.
#pragma once

#include <cstdint>

#include "midi/midi.h"

int open_mcc(int port);
// False when the user cancelled it (the failure is then kM_cancelled).
bool sysex_send(const uint8_t* buffer, int16_t length);
// Collects a reply from its 0xF0 up to and including its 0xF7 into at most `capacity` bytes.
// On success the count is written to `length`; on failure it is not, and what came stays in
// the buffer.
int sysex_receive(uint8_t* buffer, uint16_t capacity, int16_t* length);
// Both refuse a message with a byte of 0x80 or above between its first and its last byte
// before the card is touched: nothing is sent and the failure is kM_uncarriable.
int send_sysex(int port, const uint8_t* buffer, int16_t length);
int dump_req(int port, const uint8_t* request, int16_t request_length, uint8_t* buffer,
             uint16_t capacity, int16_t* length);

// Set by the operations above; the reason of the last failure.
void kM_set_failure(kM_failure failure);
