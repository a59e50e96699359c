// The 8259, the vectors and the interrupt flag, driven through the ports like the driver does.
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> taken;  // lines whose handlers ran, in order
bool flag_inside = true;

template <int Line, bool Eoi>
void handler()
{
    taken.push_back(Line);
    flag_inside = interrupts_enabled();
    if (Eoi)
        outportb(0x20, 0x20);
}

uint8_t read_irr()
{
    outportb(0x20, 0x0A);
    return inportb(0x20);
}

uint8_t read_isr()
{
    outportb(0x20, 0x0B);
    return inportb(0x20);
}

class Pic : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_virtual_clock();
        taken.clear();
    }
    void TearDown() override { pc::reset(); }
};

TEST_F(Pic, PowerOnStateAndMaskRegister)
{
    EXPECT_EQ(inportb(0x21), 0xFC);
    outportb(0x21, 0x53);
    EXPECT_EQ(inportb(0x21), 0x53);
    EXPECT_EQ(read_irr(), 0x00);
    EXPECT_EQ(read_isr(), 0x00);
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(Pic, InitialisationWordsDoNotTouchTheMask)
{
    outportb(0x21, 0x5A);
    outportb(0x20, 0x11);  // ICW1: cascade, ICW4 follows
    outportb(0x21, 0x08);  // ICW2
    outportb(0x21, 0x04);  // ICW3
    outportb(0x21, 0x01);  // ICW4
    EXPECT_EQ(inportb(0x21), 0x5A);
    outportb(0x21, 0x33);
    EXPECT_EQ(inportb(0x21), 0x33);
}

TEST_F(Pic, UnmappedPortReadsFF)
{
    EXPECT_EQ(inportb(0x330), 0xFF);
    EXPECT_EQ(inportb(0x331), 0xFF);
    outportb(0x330, 0x12);  // goes nowhere
}

TEST_F(Pic, VectorsAreLinePlusEightWithDefaultHandlers)
{
    for (int line = 0; line < 8; ++line)
        EXPECT_NE(getvect(line + 8), nullptr);
    isr_t old = getvect(11);
    setvect(11, handler<3, true>);
    EXPECT_EQ(getvect(11), (handler<3, true>));
    setvect(11, old);
    EXPECT_EQ(getvect(11), old);
}

TEST_F(Pic, RequestWaitsForADeliveryPointAndTheFlag)
{
    setvect(11, handler<3, true>);
    outportb(0x21, 0xF7 & 0xFC);
    disable();
    pc::pic_line(3, true);
    pc::service();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(read_irr() & 0x08, 0x08);  // seen, not taken

    enable();
    ASSERT_EQ(taken, std::vector<int>{3});
    EXPECT_FALSE(flag_inside);          // handlers run with interrupts disabled
    EXPECT_TRUE(interrupts_enabled());  // and the flag comes back as IRET puts it
    EXPECT_EQ(read_irr(), 0x00);
    EXPECT_EQ(read_isr(), 0x00);

    pc::pic_line(3, false);
    pc::pic_line(3, true);  // a fresh edge: delivered at the next point only
    EXPECT_EQ(taken.size(), 1u);
    pc::service();
    EXPECT_EQ(taken.size(), 2u);
}

TEST_F(Pic, MaskedRequestStaysInRequestRegister)
{
    setvect(13, handler<5, true>);
    pc::pic_line(5, true);
    pc::service();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(read_irr(), 0x20);
    outportb(0x21, 0xDC);  // unmasking is a delivery point of its own
    EXPECT_EQ(taken, std::vector<int>{5});
}

TEST_F(Pic, LineThatFallsBeforeTheAcknowledgeLeavesNoRequest)
{
    setvect(10, handler<2, true>);
    outportb(0x21, 0xF8);
    disable();
    pc::pic_line(2, true);
    EXPECT_EQ(read_irr(), 0x04);
    pc::pic_line(2, false);
    EXPECT_EQ(read_irr(), 0x00);
    enable();
    EXPECT_TRUE(taken.empty());

    pc::pic_line(2, true);
    pc::pic_line(2, true);  // a level held high is one request
    pc::service();
    pc::service();
    EXPECT_EQ(taken, std::vector<int>{2});
}

TEST_F(Pic, PriorityAndInServiceBlocking)
{
    setvect(10, handler<2, true>);
    setvect(11, handler<3, false>);  // leaves its line in service
    setvect(13, handler<5, true>);
    outportb(0x21, 0x00);
    disable();
    pc::pic_line(5, true);
    pc::pic_line(3, true);
    enable();
    // 3 outranks 5, and 3 still in service holds 5 back.
    EXPECT_EQ(taken, std::vector<int>{3});
    EXPECT_EQ(read_isr(), 0x08);
    EXPECT_EQ(read_irr(), 0x20);

    pc::pic_line(2, true);  // a higher line is not held back
    pc::service();
    EXPECT_EQ(taken, (std::vector<int>{3, 2}));

    outportb(0x20, 0x63);  // specific end of interrupt for line 3
    EXPECT_EQ(taken, (std::vector<int>{3, 2, 5}));
    EXPECT_EQ(read_isr(), 0x00);
}

TEST_F(Pic, NonSpecificEoiEndsTheHighestInService)
{
    setvect(11, handler<3, false>);
    setvect(13, handler<5, false>);
    outportb(0x21, 0x00);
    pc::pic_line(5, true);
    pc::service();
    pc::pic_line(3, true);
    pc::service();
    ASSERT_EQ(taken, (std::vector<int>{5, 3}));
    EXPECT_EQ(read_isr(), 0x28);
    outportb(0x20, 0x20);
    EXPECT_EQ(read_isr(), 0x20);
    outportb(0x20, 0x20);
    EXPECT_EQ(read_isr(), 0x00);
}

TEST_F(Pic, DefaultHandlersEndTheInterrupt)
{
    outportb(0x21, 0x00);
    for (int line : {2, 3, 5, 7}) {
        pc::pic_line(line, true);
        pc::service();
        EXPECT_EQ(read_isr(), 0x00) << line;
        EXPECT_EQ(read_irr(), 0x00) << line;
        pc::pic_line(line, false);
    }
}

TEST_F(Pic, RestoreInterruptsPutsBackASavedState)
{
    setvect(15, handler<7, true>);
    outportb(0x21, 0x7C);
    bool saved = interrupts_enabled();
    disable();
    pc::pic_line(7, true);
    pc::service();
    EXPECT_TRUE(taken.empty());
    restore_interrupts(saved);
    EXPECT_EQ(taken, std::vector<int>{7});
    restore_interrupts(false);
    EXPECT_FALSE(interrupts_enabled());
    enable();
}

}  // namespace
