// The card driver's port protocol, interrupt path and receive ring.
#pragma once

#include <cstdint>

using slih_t = void (*)(int byte);

int mcc_command(int cmd);
int mcccommand(int cmd);
int mcc_reset();
int mcc_put(int byte);
int mcc_get();
void mcc_flush();
int mcc_open(int port, int irq);
void mcc_close();
void mcc_close_nr();
int mcc_irq(int port);
void mcc_flih();
void set_slih(slih_t handler);
void mcc_noslih(int byte);
void mcc_receive(int byte);

// Bytes that arrived with the ring full and were dropped since the last call; the count is
// cleared. A reader learns from it that a reply is incomplete.
unsigned mcc_ring_dropped();
int mcc_is_open();
