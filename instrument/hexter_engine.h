// The DX7 engine: Debian's hexter, a DSSI plugin loaded at run time from the first folder of
// DSSI_PATH (default /usr/local/lib/dssi:/usr/lib/dssi) that holds hexter.so. Without it the
// program builds and runs all the same; only this engine is missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instrument/sound_engine.h"

namespace instrument {

class HexterEngine : public SoundEngine {
public:
    static constexpr unsigned default_rate = 44100;
    static constexpr size_t bank_bytes = 4096;  // 32 packed voices

    // The engine at `rate` samples a second; null, with the reason in `error`, when it cannot
    // be had.
    static std::unique_ptr<HexterEngine> load(unsigned rate, std::string& error);
    ~HexterEngine() override;
    HexterEngine(const HexterEngine&) = delete;
    HexterEngine& operator=(const HexterEngine&) = delete;

    unsigned sample_rate() const override { return rate_; }
    bool set_voice(const uint8_t* parameters, size_t n) override;
    void render(float* out, size_t frames, const SoundEvent* events, size_t count) override;
    const char* error() const override { return error_.c_str(); }

    // 32 voices in the bank's packed form as programs 0-31, and the program that sounds; the
    // voice of set_voice stands over program 0 until `drop_voice`.
    bool set_bank(const uint8_t* packed, size_t n);
    void select(int program);
    bool drop_voice();

private:
    struct Plugin;
    explicit HexterEngine(std::unique_ptr<Plugin> plugin, unsigned rate);
    bool configure(const char* key, const std::string& value);

    std::unique_ptr<Plugin> plugin_;
    unsigned rate_;
    std::string error_;
};

// Where the engine's library would be loaded from; empty when no folder of DSSI_PATH has it.
std::string hexter_library();

}  // namespace instrument
