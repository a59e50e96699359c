// Whatever comes down the cable, the instrument neither breaks nor grows without bound, and it
// leaves the editor's own template records where they were.
#include <gtest/gtest.h>

#include <random>

#include "instrument_helpers.h"
#include "patch/codec.h"
#include "template/template_loader.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

TEST(CableNoise, RandomBytesAndBrokenMessagesAreSurvived)
{
    TempDir dir;
    dir.write("EXAMPLE.TEM", example_template);
    dir.write("CSUM.TEM", checksum_template);
    VirtualInstrument inst(dir.path());
    std::mt19937 rng(1234);
    uint64_t t = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes msg;
        int n = static_cast<int>(rng() % 40);
        if (rng() % 2)
            msg.push_back(0xF0);
        for (int i = 0; i < n; ++i)
            msg.push_back(static_cast<uint8_t>(rng() % 3 == 0 ? rng() % 256 : rng() % 128));
        if (rng() % 2)
            msg.push_back(0xF7);
        exchange(inst, msg, t);
    }
    // A System Exclusive message far longer than any patch is dropped whole.
    Bytes huge(100000, 0x11);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    EXPECT_TRUE(exchange(inst, huge, t).empty());
    // And the instrument still answers.
    EXPECT_EQ(exchange(inst, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, t).size(), 20u);
}

TEST(CableNoise, LeavesTheEditorsRecordsWithTheEditorsModules)
{
    template_struct editors{};
    template_module::template_ptr = &editors;
    patch_module::template_ptr = &editors;
    {
        TempDir dir;
        dir.write("EXAMPLE.TEM", example_template);
        VirtualInstrument inst(dir.path());
        uint64_t t = 0;
        exchange(inst, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, t);
        EXPECT_EQ(template_module::template_ptr, &editors);
        EXPECT_EQ(patch_module::template_ptr, &editors);
    }
    EXPECT_EQ(template_module::template_ptr, &editors);
    EXPECT_EQ(patch_module::template_ptr, &editors);
    template_module::template_ptr = nullptr;
    patch_module::template_ptr = nullptr;
}

}  // namespace
}  // namespace instrument_tests
