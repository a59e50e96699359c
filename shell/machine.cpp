#include "shell/machine.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "card/mpu401.h"
#include "instrument/far_end.h"
#include "mcc/mcc.h"
#include "platform/pc.h"

namespace {

// Kept for the whole run, and past the end of main: the card is given back at exit, and
// it must still be on the bus then.
std::unique_ptr<card::MidiPort> far_port;
std::unique_ptr<card::Mpu401> the_card;

// The card's interrupt line, 2 as the card is shipped; another line lets the driver's line
// detection find something else.
int card_irq(std::string& told)
{
    const char* value = std::getenv("KELVO_CARD_IRQ");
    if (value == nullptr || value[0] == '\0')
        return 2;
    char* end = nullptr;
    errno = 0;
    long line = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || line < 0 || line > 7) {
        told +=
            std::string("KELVO_CARD_IRQ=") + value + " is not an interrupt line 0 to 7; using 2.\n";
        return 2;
    }
    return static_cast<int>(line);
}

}  // namespace

// Recording and playback leave the driver open; the card's line and vector go back to the
// PC however the program ends.
void close_card()
{
    if (mcc_is_open())
        mcc_close();
}

machine_report attach_machine(bool with_sound)
{
    machine_report report;
    card::Mpu401Settings settings;
    settings.irq_line = card_irq(report.told);

    instrument::FarEnd far = instrument::choose_far_end(with_sound);
    if (!far.error.empty())
        report.told += far.error + "\n";
    report.port_missing = far.port_missing;
    far_port = std::move(far.port);
    if (far.card_present) {
        the_card = std::make_unique<card::Mpu401>(settings);
        the_card->connect(far_port.get());
        pc::attach(the_card.get());
    }
    std::atexit(close_card);
    if (!report.told.empty())
        report.told.pop_back();
    return report;
}
