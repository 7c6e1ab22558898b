// ASSERT_TRUE for a std::optional in a form clang-tidy's optional-access check can follow (it
// cannot see through ASSERT_TRUE's AssertionResult): the test stops here when it is empty, so
// what follows may use the value.
#pragma once

#include <gtest/gtest.h>

// ASSERT_HAS_VALUE(horse) << reason;
#define ASSERT_HAS_VALUE(optional)                                                                 \
  GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                    \
  if ((optional).has_value()) {                                                                    \
  } else                                                                                           \
    GTEST_FAIL() << #optional " is empty"
