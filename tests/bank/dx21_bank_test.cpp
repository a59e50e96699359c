// The DX21/TX81Z 32-voice bulk dump read through DX21.TEM's bank, against a decoder written
// here from the instruments' facts (the VMEM voice against the VCED single), not from the
// template: a wrong offset, bit or operator order shows as a parameter that differs.
#include <gtest/gtest.h>

#include <array>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "tests/bank/bank_support.h"

namespace {

using kelvo_test::bank_fixture;
using kelvo_test::LoadedTemplate;

// The 93 single-voice parameters of VMEM voice `v` (128 bytes). Both keep the operators in
// the same four blocks (OP4, OP2, OP3, OP1).
std::array<uint8_t, 93> vced_of(const uint8_t* v)
{
    std::array<uint8_t, 93> p{};
    for (int j = 0; j < 4; ++j) {
        const uint8_t* o = v + 10 * j;
        uint8_t* q = p.data() + 13 * j;
        for (int k = 0; k <= 5; ++k)
            q[k] = o[k];
        q[6] = (o[9] >> 3) & 0x03;
        q[7] = (o[6] >> 3) & 0x07;
        q[8] = (o[6] >> 6) & 0x01;
        q[9] = o[6] & 0x07;
        q[10] = o[7];
        q[11] = o[8];
        q[12] = o[9] & 0x07;
    }
    p[52] = v[40] & 0x07;
    p[53] = (v[40] >> 3) & 0x07;
    for (int n = 0; n < 4; ++n)
        p[54 + n] = v[41 + n];
    p[58] = (v[40] >> 6) & 0x01;
    p[59] = v[45] & 0x03;
    p[60] = (v[45] >> 4) & 0x07;
    p[61] = (v[45] >> 2) & 0x03;
    p[62] = v[46];
    p[63] = (v[48] >> 3) & 0x01;
    p[64] = v[47];
    p[65] = v[48] & 0x01;
    p[66] = v[49];
    p[67] = v[50];
    p[68] = (v[48] >> 2) & 0x01;
    p[69] = (v[48] >> 1) & 0x01;
    p[70] = (v[48] >> 4) & 0x01;
    for (int n = 0; n < 6; ++n)
        p[71 + n] = v[51 + n];
    for (int n = 0; n < 10; ++n)
        p[77 + n] = v[57 + n];
    for (int n = 0; n < 6; ++n)
        p[87 + n] = v[67 + n];
    return p;
}

class Dx21Bank : public ::testing::TestWithParam<const char*> {};

TEST_P(Dx21Bank, EveryVoiceIsTheSingleTheFactsMakeOfIt)
{
    LoadedTemplate dx21("DX21.TEM");
    ASSERT_TRUE(dx21.loaded);
    const std::vector<uint8_t> file = bank_fixture(GetParam());
    ASSERT_EQ(file.size(), 4104u);
    const bank::bank_contents c = bank::read_bank(dx21.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 32u);
    for (int k = 0; k < 32; ++k) {
        const std::vector<uint8_t> single = bank::extract_slot(dx21.t, file.data(), c.slots[k]);
        ASSERT_EQ(single.size(), 101u);
        const std::array<uint8_t, 93> p = vced_of(file.data() + 6 + 128 * k);
        for (int i = 0; i < 93; ++i)
            ASSERT_EQ(single[6 + i], p[i]) << "voice " << k + 1 << " parameter " << i;
        int sum = 0;
        for (int i = 6; i < 99; ++i)
            sum += single[i];
        EXPECT_EQ(single[99], (-sum) & 0x7F) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Banks, Dx21Bank,
                         ::testing::Values("yamaha_dx21_presets1_bank.syx",
                                           "yamaha_tx81z_01a_bank.syx"));

}  // namespace
