// Names for the cases of parameterised tests: each case carries its own name, so that it keeps it
// from build to build and `ctest -R` can pick it.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Names a case after the `name` field of its parameter (letters, digits and underscores only).
struct named_case {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& info) const
    {
        return info.param.name;
    }
};
