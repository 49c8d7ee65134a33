/*
 * Checks FormatAmountString against a table of amounts and the text expected for each, from zero
 * and negatives up to past a million.
 */
#include <gtest/gtest.h>

#include "game/flow/utils.h"

namespace {

struct AmountCase {
  int amount;
  const char* shown;
};
// GoogleTest finds this by argument-dependent lookup and prints the amount for a failing case.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.amount; }

class FormatAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(FormatAmountTest, ShowsThousandsWithASpace) {
  EXPECT_EQ(Corvane::Utils::FormatAmountString(GetParam().amount), GetParam().shown);
}

// 1005 expects "1 005", so zeros inside a group are kept, while -2500 expects no space at all.
INSTANTIATE_TEST_SUITE_P(Table, FormatAmountTest,
                         ::testing::Values(AmountCase{0, "0"}, AmountCase{7, "7"}, AmountCase{999, "999"},
                                           AmountCase{-5, "-5"}, AmountCase{-2500, "-2500"},
                                           AmountCase{1000, "1 000"}, AmountCase{1005, "1 005"},
                                           AmountCase{12345, "12 345"}, AmountCase{999999, "999 999"},
                                           // Past a million the grouping goes on instead of showing nothing.
                                           AmountCase{1000000, "1 000 000"}, AmountCase{1234567, "1 234 567"}));

}  // namespace
