// The PC on its virtual clock with the card on its bus and the instrument double at the end of
// the card's cable; the driver and the PC go back to power-on after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "tests/midi/instrument_double.h"

namespace test {

struct DoubleOnCard : ::testing::Test {
    std::unique_ptr<card::Mpu401> card;
    InstrumentDouble synth;

    void SetUp() override
    {
        mcc_close_nr();
        pc::reset();
        pc::use_virtual_clock();
        card = std::make_unique<card::Mpu401>();
        card->connect(&synth);
        pc::attach(card.get());
    }
    void TearDown() override
    {
        mcc_close_nr();
        pc::reset();
    }
};

}  // namespace test
