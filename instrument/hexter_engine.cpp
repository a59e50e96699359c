/*
 * Runs a DSSI synthesizer plugin through its C descriptor. Loading finds and opens the library,
 * checks the functions needed later, makes one instance and connects its ports to memory that
 * Plugin owns. Voices and banks then go in as strings through configure, while render turns sound
 * events into ALSA sequencer events, has the plugin fill a block and copies it out. A refused
 * setting leaves its reason in error_, which a later success does not clear.
 */
#include "instrument/hexter_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <alsa/asoundlib.h>
#include <dssi.h>
#include <ladspa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "instrument/configure_value.h"
#include "instrument/dx7_voice.h"

namespace instrument {

namespace {

constexpr const char* default_dssi_path = "/usr/local/lib/dssi:/usr/lib/dssi";
constexpr float a4_hz = 440.0f;
constexpr float unity_db = 0.0f;
// Blocks the engine renders in one call: its own limit is far above, this keeps the events
// array small.
constexpr size_t most_frames = 4096;

// The engine's edit buffer: one voice over a program, as its compiler lays the record out.
struct EditBuffer {
    // The struct is sent as raw bytes, so field order and types are part of the format: with a
    // 4-byte int, 4 + 155 bytes are padded to 160, and all 160 are sent.
    int program;
    uint8_t voice[dx7_parameters];
};

snd_seq_event_t seq_event(const SoundEvent& e)
{
    snd_seq_event_t s{};
    // DSSI reads the tick as a frame offset within the block being run, so render rebases the
    // frame before calling this.
    s.time.tick = e.frame;
    const uint8_t channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x90:
        // By MIDI convention a note-on with velocity 0 is a release.
        s.type = e.data2 == 0 ? SND_SEQ_EVENT_NOTEOFF : SND_SEQ_EVENT_NOTEON;
        s.data.note = {channel, e.data1, e.data2, 0, 0};
        break;
    case 0x80:
        s.type = SND_SEQ_EVENT_NOTEOFF;
        s.data.note = {channel, e.data1, e.data2, 0, 0};
        break;
    case 0xA0:
        s.type = SND_SEQ_EVENT_KEYPRESS;
        s.data.note = {channel, e.data1, e.data2, 0, 0};
        break;
    case 0xB0:
        s.type = SND_SEQ_EVENT_CONTROLLER;
        s.data.control.channel = channel;
        s.data.control.param = e.data1;
        s.data.control.value = e.data2;
        break;
    case 0xD0:
        s.type = SND_SEQ_EVENT_CHANPRESS;
        s.data.control.channel = channel;
        s.data.control.value = e.data1;
        break;
    case 0xE0:
        s.type = SND_SEQ_EVENT_PITCHBEND;
        s.data.control.channel = channel;
        // Two 7-bit halves, low one first, centred on zero: bytes 0 and 64 give 0, 0 and 0 give
        // -8192, 127 and 127 give 8191.
        s.data.control.value = ((e.data2 << 7) | e.data1) - 8192;
        break;
    default:
        s.type = SND_SEQ_EVENT_NONE;  // program changes and the rest: not the engine's
        break;
    }
    return s;
}

}  // namespace

// The plugin holds the addresses of tuning, volume, out and other_ports from connect_port on, so
// this object must stay where it is and neither of those vectors may be resized after loading.
struct HexterEngine::Plugin {
    void* library = nullptr;
    const DSSI_Descriptor* dssi = nullptr;
    LADSPA_Handle handle = nullptr;
    float tuning = a4_hz;
    float volume = unity_db;
    std::vector<float> out;
    std::vector<float> other_ports;  // what no control of ours is connected to
    std::vector<snd_seq_event_t> events;

    // The instance goes before the library, because cleanup is code inside it. The vectors outlive
    // this body, so the ports stay valid throughout. Null members are skipped, which lets a
    // half-finished load be destroyed too.
    ~Plugin()
    {
        if (handle != nullptr) {
            const LADSPA_Descriptor* l = dssi->LADSPA_Plugin;
            if (l->deactivate != nullptr)
                l->deactivate(handle);
            l->cleanup(handle);
        }
        if (library != nullptr)
            dlclose(library);
    }
};

std::string hexter_library()
{
    const char* setting = std::getenv("DSSI_PATH");
    std::string path = setting != nullptr && setting[0] != '\0' ? setting : default_dssi_path;
    size_t from = 0;
    // With "a:b" from goes 0, 2, 4 and stops past the size of 3; the last folder has no colon and
    // takes the rest of the string.
    while (from <= path.size()) {
        size_t colon = path.find(':', from);
        std::string folder = path.substr(from, colon == std::string::npos ? colon : colon - from);
        from = colon == std::string::npos ? path.size() + 1 : colon + 1;
        if (folder.empty())
            continue;
        std::string file = folder + "/hexter.so";
        // The first readable file wins; if it then fails to load, later folders are not tried.
        if (access(file.c_str(), R_OK) == 0)
            return file;
    }
    return {};
}

std::unique_ptr<HexterEngine> HexterEngine::load(unsigned rate, std::string& error)
{
    std::string file = hexter_library();
    if (file.empty()) {
        error = "The DX7 sound needs the hexter package (apt-get install hexter).";
        return nullptr;
    }
    auto p = std::make_unique<Plugin>();
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load rather than a
    // later call.
    p->library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (p->library == nullptr) {
        const char* why = dlerror();
        error = "The DX7 engine " + file + " does not load: " + (why != nullptr ? why : "?");
        return nullptr;
    }
    auto entry = reinterpret_cast<DSSI_Descriptor_Function>(dlsym(p->library, "dssi_descriptor"));
    p->dssi = entry != nullptr ? entry(0) : nullptr;
    const LADSPA_Descriptor* l = p->dssi != nullptr ? p->dssi->LADSPA_Plugin : nullptr;
    // These functions are called later without a check, so all must be present; activate and
    // deactivate are optional in LADSPA and tested where they are used.
    if (l == nullptr || p->dssi->configure == nullptr || p->dssi->run_synth == nullptr ||
        p->dssi->select_program == nullptr || l->instantiate == nullptr ||
        l->connect_port == nullptr || l->cleanup == nullptr) {
        error = "The DX7 engine " + file + " is not the DSSI plugin it should be.";
        return nullptr;
    }
    p->handle = l->instantiate(l, rate);
    if (p->handle == nullptr) {
        error = "The DX7 engine " + file + " does not start.";
        return nullptr;
    }
    p->out.assign(most_frames, 0.0f);
    // Only a starting capacity: the list may grow, since its address is passed afresh with each
    // run_synth.
    p->events.reserve(256);
    // Every port is connected before the engine runs: the audio output to the block, the
    // controls to their values (tuning A4 = 440 Hz, volume at unity), any other to a place of
    // its own.
    p->other_ports.assign(l->PortCount, 0.0f);
    for (unsigned long port = 0; port < l->PortCount; ++port) {
        LADSPA_PortDescriptor d = l->PortDescriptors[port];
        const char* name = l->PortNames != nullptr ? l->PortNames[port] : "";
        if (LADSPA_IS_PORT_AUDIO(d) && LADSPA_IS_PORT_OUTPUT(d))
            l->connect_port(p->handle, port, p->out.data());
        else if (name != nullptr && std::strcmp(name, "Tuning") == 0)
            l->connect_port(p->handle, port, &p->tuning);
        else if (name != nullptr && std::strcmp(name, "Volume") == 0)
            l->connect_port(p->handle, port, &p->volume);
        else
            l->connect_port(p->handle, port, &p->other_ports[port]);
    }
    if (l->activate != nullptr)
        l->activate(p->handle);
    return std::unique_ptr<HexterEngine>(new HexterEngine(std::move(p), rate));
}

HexterEngine::HexterEngine(std::unique_ptr<Plugin> plugin, unsigned rate)
    : plugin_(std::move(plugin)), rate_(rate)
{
}

HexterEngine::~HexterEngine() = default;

bool HexterEngine::configure(const char* key, const std::string& value)
{
    // DSSI returns null for success, otherwise an allocated message that the host must free, hence
    // the copy into error_ first.
    char* refusal = plugin_->dssi->configure(plugin_->handle, key, value.c_str());
    if (refusal == nullptr)
        return true;
    error_ = refusal;
    std::free(refusal);
    return false;
}

bool HexterEngine::set_voice(const uint8_t* parameters, size_t n)
{
    if (n != dx7_parameters) {
        error_ = "a DX7 voice has 155 parameters";
        return false;
    }
    EditBuffer buffer{};
    buffer.program = 0;
    std::memcpy(buffer.voice, parameters, dx7_parameters);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&buffer);
    if (!configure("edit_buffer", seven_in_six(bytes, sizeof buffer)))
        return false;
    // The edited voice lies over program 0, so it sounds only once that program is selected; an
    // earlier choice of program is replaced.
    select(0);
    return true;
}

bool HexterEngine::drop_voice() { return configure("edit_buffer", "off"); }

bool HexterEngine::set_bank(const uint8_t* packed, size_t n)
{
    if (n != bank_bytes) {
        error_ = "a DX7 bank has 4096 bytes of voices";
        return false;
    }
    return configure("patches0", seven_in_six(packed, n));
}

void HexterEngine::select(int program)
{
    plugin_->dssi->select_program(plugin_->handle, 0, static_cast<unsigned long>(program));
}

// Events must be in frame order, as next only moves forward. For 5000 frames the blocks are 4096
// and 904, and an event at frame 4100 reaches the second at offset 4. Events at or beyond frames
// are not played.
void HexterEngine::render(float* out, size_t frames, const SoundEvent* events, size_t count)
{
    size_t done = 0;
    size_t next = 0;
    while (done < frames) {
        size_t n = std::min(frames - done, most_frames);
        plugin_->events.clear();
        for (; next < count && events[next].frame < done + n; ++next) {
            SoundEvent e = events[next];
            // The max keeps an event earlier than this block at offset 0 instead of letting the
            // unsigned subtraction wrap.
            e.frame = static_cast<uint32_t>(std::max<size_t>(e.frame, done) - done);
            snd_seq_event_t s = seq_event(e);
            if (s.type != SND_SEQ_EVENT_NONE)
                plugin_->events.push_back(s);
        }
        plugin_->dssi->run_synth(plugin_->handle, n, plugin_->events.data(),
                                 plugin_->events.size());
        std::copy(plugin_->out.begin(), plugin_->out.begin() + static_cast<long>(n), out + done);
        done += n;
    }
}

}  // namespace instrument
