/*
 * Checks that splitting two words at a space gives two tokens.
 */
#include <gtest/gtest.h>
#include "data/TextForm.h"
TEST(Smoke, Split) { EXPECT_EQ(velmora::utils::splitCommandLine(L"a b", L' ').size(), 2u); }
