// Names for the cases of a parameterised test, made from the description each case carries,
// so a ctest line reads as the table does ("Streams/DecoderStores.../measure_end") instead of
// a number and a dump of the case's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kelvo_test {

// Letters and digits are kept; every other run of characters becomes one '_'.
inline std::string case_name(const char* what)
{
    std::string name;
    for (const char* p = what; p != nullptr && *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "unnamed" : name;
}

// The generator for INSTANTIATE_TEST_SUITE_P when the case's description is its `what`.
struct NamedByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const
    {
        return case_name(param_info.param.what);
    }
};

}  // namespace kelvo_test
