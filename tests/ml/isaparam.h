#pragma once

#include <ml/kernels/isa.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillora::ml {

// Test names and failure messages show the set by name, not as raw bytes.
inline void PrintTo(Isa isa, std::ostream *os)
{
    *os << isaName(isa);
}

} // namespace quillora::ml

namespace quillora::test {

// A test suite run once per kernel instruction set; a set the CPU lacks is skipped.
class EveryIsa : public ::testing::TestWithParam<ml::Isa> {
protected:
    void SetUp() override
    {
        if (!ml::cpuHas(GetParam()))
            GTEST_SKIP() << "this CPU has no " << ml::isaName(GetParam());
    }
};

inline std::string isaTestName(const ::testing::TestParamInfo<ml::Isa> &info)
{
    switch (info.param) {
    case ml::Isa::Avx512:
        return "Avx512";
    case ml::Isa::Avx2:
        return "Avx2";
    default:
        return "Generic";
    }
}

#define QUILLORA_INSTANTIATE_FOR_EVERY_ISA(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(ml::Isa::Generic, ml::Isa::Avx2, ml::Isa::Avx512),           \
                             isaTestName)

} // namespace quillora::test
