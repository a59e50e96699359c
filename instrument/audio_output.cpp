#include "instrument/audio_output.h"

namespace instrument {

namespace {

bool ends_with_wav(const std::string& s)
{
    if (s.size() < 4)
        return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".wav";
}

}  // namespace

AudioChoice open_audio_output(const std::string& setting, unsigned rate)
{
    AudioChoice choice;
    if (setting == "none")
        return choice;
    // A machine without sound is no fault of the user's: the instrument plays unheard, and
    // says nothing on every start.
    if (setting.empty() || setting == "auto") {
        std::string unused;
        choice.output = open_alsa_output("default", rate, unused);
        return choice;
    }
    if (!ends_with_wav(setting)) {
        choice.error = "KELVO_AUDIO=" + setting +
                       " is none of auto, none or a file ending in .wav; the built-in "
                       "instrument plays unheard.";
        return choice;
    }
    std::string why;
    choice.output = open_wav_output(setting, rate, why);
    if (!choice.output)
        choice.error = "Cannot write the sound to " + setting + ": " + why + ".";
    return choice;
}

}  // namespace instrument
