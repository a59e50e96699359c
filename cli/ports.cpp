// kelvo ports: the MIDI ports this machine has, each with the path to give as KELVO_MIDI. ALSA's
// raw MIDI device nodes come with their card's and port's names as /proc/asound tells them;
// other MIDI device nodes and the USB and serial lines that exist follow. KELVO_PORTS_ROOT, when
// set, is the folder looked in instead of the root (a tree laid out like it, for tests).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct midi_port {
    std::string path;
    std::string what;
};

// The kinds of device node looked for in /dev, in the order they are listed.
struct node_kind {
    const char* prefix;
    const char* what;
};
// clang-format off
const node_kind other_nodes[] = {
    {"midi", "MIDI device node"},
    {"umidi", "USB MIDI device node"},
    {"ttyUSB", "USB serial line"},
    {"ttyACM", "USB serial line (class-compliant device)"},
    {"ttyS", "serial line"},
};
// clang-format on

// Names compared with their numbers as numbers: midiC2D0 before midiC10D0.
bool natural_less(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t i_end = a.find_first_not_of("0123456789", i);
            size_t j_end = b.find_first_not_of("0123456789", j);
            i_end = i_end == std::string::npos ? a.size() : i_end;
            j_end = j_end == std::string::npos ? b.size() : j_end;
            unsigned long x = std::strtoul(a.substr(i, i_end - i).c_str(), nullptr, 10);
            unsigned long y = std::strtoul(b.substr(j, j_end - j).c_str(), nullptr, 10);
            if (x != y)
                return x < y;
            i = i_end;
            j = j_end;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

// The names of the entries of `folder` that start with `prefix` and go on with a digit, in
// natural order; none when the folder cannot be read.
std::vector<std::string> numbered(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), natural_less);
    return names;
}

std::string first_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// A card's name from /proc/asound/cards, whose line for it reads
// " 1 [UMONE          ]: USB-Audio - UM-ONE": the part after the driver's name.
std::string card_name(const fs::path& asound, int card)
{
    std::ifstream in(asound / "cards");
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        long number = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || number != card)
            continue;
        size_t colon = line.find("]: ");
        if (colon == std::string::npos)
            return std::string();
        std::string name = line.substr(colon + 3);
        size_t dash = name.find(" - ");
        return dash == std::string::npos ? name : name.substr(dash + 3);
    }
    return std::string();
}

// ALSA's raw MIDI nodes are named midiC<card>D<device>; the device's own file in the card's
// folder of /proc/asound starts with the port's name.
bool alsa_numbers(const std::string& name, int& card, int& device)
{
    return std::sscanf(name.c_str(), "midiC%dD%d", &card, &device) == 2;
}

std::vector<midi_port> alsa_ports(const fs::path& dev, const fs::path& asound)
{
    std::vector<midi_port> ports;
    for (const std::string& name : numbered(dev / "snd", "midiC")) {
        int card = 0;
        int device = 0;
        if (!alsa_numbers(name, card, device))
            continue;
        std::string what = "ALSA raw MIDI, card " + std::to_string(card);
        std::string card_text = card_name(asound, card);
        if (!card_text.empty())
            what += " (" + card_text + ")";
        what += ", port " + std::to_string(device);
        std::string port_text = first_line(asound / ("card" + std::to_string(card)) /
                                           ("midi" + std::to_string(device)));
        if (!port_text.empty())
            what += " (" + port_text + ")";
        ports.push_back({(dev / "snd" / name).string(), what});
    }
    return ports;
}

std::vector<midi_port> machine_ports(const fs::path& root)
{
    const fs::path dev = root / "dev";
    std::vector<midi_port> ports = alsa_ports(dev, root / "proc" / "asound");
    for (const node_kind& kind : other_nodes)
        for (const std::string& name : numbered(dev, kind.prefix))
            ports.push_back({(dev / name).string(), kind.what});
    return ports;
}

}  // namespace

int run_ports(const Arguments& a)
{
    if (!a.operands.empty())
        return usage_error("ports takes no operands");
    const char* setting = std::getenv("KELVO_PORTS_ROOT");
    fs::path root = setting != nullptr && setting[0] != '\0' ? fs::path(setting) : fs::path("/");
    std::vector<midi_port> ports = machine_ports(root);
    if (ports.empty()) {
        complain("No MIDI port found.");
        return exit_status::no_interface;
    }
    size_t width = 0;
    for (const midi_port& p : ports)
        width = std::max(width, p.path.size());
    for (const midi_port& p : ports)
        std::printf("%-*s  %s\n", static_cast<int>(width), p.path.c_str(), p.what.c_str());
    return exit_status::ok;  // whether the list could be written is told with every output
}

}  // namespace cli
