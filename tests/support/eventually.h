#pragma once

#include "support/waitceiling.h"

#include <QTest>

#include <gtest/gtest.h>

// Expectations on what the event loop brings about: each serves the event loop until its
// condition holds or waitCeiling() passes, then checks as its GoogleTest namesake does,
// so a failure shows the values, and a message can be streamed after it. The expression
// is read more than once.
#define QUILLORA_AFTER_WAITING_FOR(condition)                                                                \
    switch (0)                                                                                               \
    case 0:                                                                                                  \
    default:                                                                                                 \
        if ((void)QTest::qWaitFor([&] { return bool(condition); }, ::quillora::test::waitCeiling()), false) { \
        } else

#define EXPECT_EVENTUALLY_TRUE(condition) QUILLORA_AFTER_WAITING_FOR(condition) EXPECT_TRUE(condition)
#define EXPECT_EVENTUALLY_FALSE(condition) QUILLORA_AFTER_WAITING_FOR(!(condition)) EXPECT_FALSE(condition)
#define EXPECT_EVENTUALLY_EQ(actual, expected) QUILLORA_AFTER_WAITING_FOR((actual) == (expected)) EXPECT_EQ(actual, expected)
#define ASSERT_EVENTUALLY_TRUE(condition) QUILLORA_AFTER_WAITING_FOR(condition) ASSERT_TRUE(condition)
#define ASSERT_EVENTUALLY_EQ(actual, expected) QUILLORA_AFTER_WAITING_FOR((actual) == (expected)) ASSERT_EQ(actual, expected)
