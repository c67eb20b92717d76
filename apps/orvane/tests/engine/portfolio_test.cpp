/*
 * Checks how an account pays for purchases out of its margin. Each test starts from a fresh
 * Portfolio, calls apply_buy and then reads the margin, the holdings or the error text. A purchase
 * passes while its cost, quantity times price, is at most the margin; a refusal leaves the account
 * as it was. Margins are compared with exact equality, which holds because these amounts are whole
 * numbers that a double represents exactly.
 */
#include "orvane/portfolio.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace orvane {
namespace {

TEST(Portfolio, NewAccountHasFullMarginAndNoHoldings) {
  const Portfolio account;
  EXPECT_EQ(account.initial_capital, 1000000.0);
  EXPECT_EQ(account.available_margin, 1000000.0);
  EXPECT_TRUE(account.holdings.empty());
  // A symbol never bought reads as zero, and the lookup has to work on a const account.
  EXPECT_EQ(account.holding("RELIANCE"), 0U);
}

TEST(Portfolio, AcceptedPurchaseLowersMarginThenRaisesHolding) {
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("RELIANCE", 100, 2980.0).has_value());
  EXPECT_EQ(account.available_margin, 702000.0);
  EXPECT_EQ(account.holding("RELIANCE"), 100U);
  EXPECT_EQ(account.initial_capital, 1000000.0);
}

TEST(Portfolio, RefusesMoreThanTheMarginAndStaysUnchanged) {
  Portfolio account;
  // 336 * 2980 = 1001280, one share more than the opening margin covers.
  const auto refused = account.apply_buy("RELIANCE", 336, 2980.0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Insufficient margin! Required: 1001280, Available: 1000000");
  EXPECT_EQ(account.available_margin, 1000000.0);
  // Checks the map itself, since holding() would also return zero for an entry left behind with no
  // shares.
  EXPECT_TRUE(account.holdings.empty());
}

TEST(Portfolio, ExactMarginIsAcceptedOneMoreShareIsNot) {
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("RELIANCE", 335, 2980.0).has_value());
  // 335 * 2980 = 998300, which leaves 1700 of the million.
  EXPECT_EQ(account.available_margin, 1700.0);
  const auto refused = account.apply_buy("RELIANCE", 1, 2980.0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Insufficient margin! Required: 2980, Available: 1700");
  ASSERT_TRUE(account.apply_buy("RELIANCE", 1, 1700.0).has_value());  // cost == margin
  EXPECT_EQ(account.available_margin, 0.0);
  EXPECT_EQ(account.holding("RELIANCE"), 336U);
}

TEST(Portfolio, FourthPurchaseOfAHundredIsRefused) {
  Portfolio account;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(account.apply_buy("RELIANCE", 100, 2980.0).has_value());
  // Three purchases at 298000 each take 894000.
  EXPECT_EQ(account.available_margin, 106000.0);
  EXPECT_EQ(account.holding("RELIANCE"), 300U);
  const auto refused = account.apply_buy("RELIANCE", 100, 2980.0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Insufficient margin! Required: 298000, Available: 106000");
  EXPECT_EQ(account.holding("RELIANCE"), 300U);
}

TEST(Portfolio, MessageNumbersAreShortestRoundTripForms) {
  struct Case {
    double margin;
    std::uint32_t quantity;
    double price;
    const char* message;
  };
  const auto cases = std::to_array<Case>({
      {0.5, 7, 0.1, "Insufficient margin! Required: 0.7000000000000001, Available: 0.5"},
      {8000.0, 3, 2981.5, "Insufficient margin! Required: 8944.5, Available: 8000"},
      {-1.0, 0, 5.0, "Insufficient margin! Required: 0, Available: -1"},
      // Every quantity is exact in the cost, the largest too.
      {0.0, 4294967295, 1.0, "Insufficient margin! Required: 4294967295, Available: 0"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Portfolio account;
    // Set directly, so a case can start from a margin that purchases would not reach, such as a
    // negative one.
    account.available_margin = c.margin;
    const auto refused = account.apply_buy("X", c.quantity, c.price);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, c.message);
  }
}

TEST(Portfolio, SymbolsKeepSeparateCountsAndZeroSharesCostNothing) {
  Portfolio account;
  ASSERT_TRUE(account.apply_buy("RELIANCE", 10, 100.0).has_value());
  ASSERT_TRUE(account.apply_buy("NIFTY50", 5, 100.0).has_value());
  ASSERT_TRUE(account.apply_buy("RELIANCE", 15, 100.0).has_value());
  ASSERT_TRUE(account.apply_buy("TCS", 0, 100.0).has_value());
  EXPECT_EQ(account.holding("RELIANCE"), 25U);
  EXPECT_EQ(account.holding("NIFTY50"), 5U);
  EXPECT_EQ(account.holding("TCS"), 0U);
  // The accepted purchase of zero TCS shares still adds an entry, hence three symbols.
  EXPECT_EQ(account.holdings.size(), 3U);
  // 10 + 5 + 15 shares at 100 cost 3000.
  EXPECT_EQ(account.available_margin, 997000.0);
}

}  // namespace
}  // namespace orvane
