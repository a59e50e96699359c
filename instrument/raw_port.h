// A real MIDI port at the far end of the card's cable: a raw MIDI device node, a serial line, a
// FIFO or a pseudo-terminal, whose bytes are the cable's bytes both ways. The bytes the card
// delivers in one advance are written together when it has done, and bytes are read when the
// card takes them; the descriptor wakes a wait only while the port would read it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "card/midi_port.h"

namespace instrument {

class RawPort : public card::MidiPort {
public:
    // Bytes the port may hold back in each direction before it drops them.
    static constexpr size_t buffer_limit = 1u << 16;

    // Opens `path` for reading and writing (or, failing that, for one of them; a FIFO, which
    // carries bytes one way, for writing when someone reads it and else for reading),
    // non-blocking; a terminal is put in raw mode. Null with `error` set, one line with the
    // reason, when the file cannot be opened or is no port (a regular file, a folder).
    static std::unique_ptr<RawPort> open(const std::string& path, std::string& error);
    ~RawPort() override;
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    void deliver(uint8_t byte, uint64_t t_us) override;
    bool take(uint64_t t_us, uint8_t& byte) override;
    uint64_t next_byte_us() const override;
    int wait_fd() const override;
    void flush() override;

    size_t dropped_bytes() const { return dropped_; }
    bool readable() const { return readable_; }
    bool writable() const { return writable_; }

private:
    RawPort(int fd, bool readable, bool writable);
    void read_input(uint64_t t_us);

    int fd_;
    bool readable_;
    bool writable_;
    bool input_ended_ = false;
    bool terminal_ = false;
    bool pipe_ = true;  // not a character device: a write may raise SIGPIPE
    termios saved_terminal_{};
    std::deque<uint8_t> out_;
    std::deque<uint8_t> in_;
    uint64_t in_since_us_ = 0;
    size_t dropped_ = 0;
};

}  // namespace instrument
