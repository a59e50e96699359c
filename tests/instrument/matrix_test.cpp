// The instrument built to the three Matrix-1000 templates answers the single patch request
// F0 10 06 04 01 nn F7 as the Matrix does: F0 10 06 01 nn, the 134 data bytes as nibble pairs
// (low nibble first), the sum of the data bytes in 7 bits, F7. The patch number is byte 5 of the
// request and byte 4 of the reply, so a patch it is sent is filed by its own byte 4 and answered
// when that number is asked for. The rules here are the Matrix's published ones, not the
// templates'.
#include <gtest/gtest.h>

#include <filesystem>

#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

const char* const matrix_templates[] = {"MATRIX.TEM", "MATRIX2.TEM", "MATRIX3.TEM"};

Bytes matrix_request(uint8_t patch) { return {0xF0, 0x10, 0x06, 0x04, 0x01, patch, 0xF7}; }

uint8_t matrix_checksum(const Bytes& m)
{
    int sum = 0;
    for (size_t i = 0; i < 134; ++i)
        sum += (m[5 + 2 * i] & 0x0F) | ((m[6 + 2 * i] & 0x0F) << 4);
    return static_cast<uint8_t>(sum & 0x7F);
}

// The single patch messages of a file, in file order.
std::vector<Bytes> singles_of(const std::string& fixture)
{
    const Bytes all = kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/" + fixture);
    std::vector<Bytes> singles;
    for (size_t at = 0; at < all.size();) {
        size_t end = at;
        while (end < all.size() && all[end] != 0xF7)
            ++end;
        Bytes m(all.begin() + static_cast<long>(at),
                all.begin() + static_cast<long>(std::min(end + 1, all.size())));
        if (m.size() == 275 && m[3] == 0x01)
            singles.push_back(m);
        at = end + 1;
    }
    return singles;
}

class Matrix : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : matrix_templates)
            std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
        inst = std::make_unique<VirtualInstrument>(dir.path());
        ASSERT_EQ(inst->template_names().size(), 3u);
    }
    Bytes ask(uint8_t patch) { return exchange(*inst, matrix_request(patch), t); }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 0;
};

TEST_F(Matrix, AnswersTheRequestWithTheNumberAskedFor)
{
    for (uint8_t patch : {0, 5, 99}) {
        SCOPED_TRACE(int{patch});
        const Bytes reply = ask(patch);
        ASSERT_EQ(reply.size(), 275u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{0xF0, 0x10, 0x06, 0x01, patch}));
        for (size_t off = 5; off < 273; ++off)
            EXPECT_LT(reply[off], 0x10) << "nibble " << off;
        EXPECT_EQ(reply[273], matrix_checksum(reply));
        EXPECT_EQ(reply[274], 0xF7);
        EXPECT_EQ(ask(patch), reply);
    }
    EXPECT_NE(ask(5), ask(6));
}

TEST_F(Matrix, KeepsAnEditedPatchAndRefusesABadChecksum)
{
    const Bytes reply = ask(7);
    ASSERT_EQ(reply.size(), 275u);
    Bytes edited = reply;
    edited[5] ^= 0x01;  // the name's first character, low nibble
    exchange(*inst, edited, t);
    EXPECT_EQ(inst->bad_checksums(), 1);
    EXPECT_EQ(ask(7), reply);
    edited[273] = matrix_checksum(edited);
    exchange(*inst, edited, t);
    EXPECT_EQ(inst->patches_kept(), 1);
    EXPECT_EQ(ask(7), edited);
}

// Real patches are filed by the number they carry, asked for or not.
TEST_F(Matrix, FilesRealPatchesByTheirOwnNumber)
{
    std::vector<Bytes> patches = singles_of("banks/oberheim_matrix1000_all_data.syx");
    ASSERT_EQ(patches.size(), 100u);
    for (const char* single :
         {"oberheim_matrix1000_patch_005.syx", "oberheim_matrix1000_patch_066.syx"})
        patches.push_back(singles_of(single).at(0));
    for (const Bytes& p : patches)
        exchange(*inst, p, t);
    EXPECT_EQ(inst->bad_checksums(), 0);
    EXPECT_EQ(inst->patches_kept(), 102);
    // The two singles came last: patches 5 and 66 are theirs.
    for (int n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        const Bytes& expected = n == 5    ? patches[100]
                                : n == 66 ? patches[101]
                                          : patches[static_cast<size_t>(n)];
        ASSERT_EQ(expected[4], n);
        EXPECT_EQ(ask(static_cast<uint8_t>(n)), expected);
    }
}

}  // namespace
}  // namespace instrument_tests
