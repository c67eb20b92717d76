/*
 * Checks that a Symbol keeps its exact text at lengths from 0 to 200 characters, however it is
 * built, copied, moved or assigned. The first two tests work on the value alone, comparing it with
 * strings and other symbols. The last sends a 41-character name through an order book and reads it
 * back from the order and trade it returns.
 */
#include "orvane/symbol.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>

#include "orvane/order_book.hpp"

namespace orvane {
namespace {

// Lengths either side of what fits inside the value, and well beyond.
const auto kTexts = std::to_array<std::string>({
    "",
    "X",
    "RELIANCE",
    std::string(22, 'a'),
    std::string(23, 'b'),
    std::string(24, 'c'),
    std::string(200, 'd'),
});

TEST(Symbol, KeepsItsTextThroughCopiesMovesAndAssignments) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.size());
    const Symbol original(text);
    EXPECT_EQ(original.view(), text);
    EXPECT_EQ(original.size(), text.size());

    Symbol copy(original);
    EXPECT_EQ(copy, text);
    Symbol moved(std::move(copy));
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty

    // Pairs each text with every other and with itself, 49 in all, so assignment replaces short
    // text with long, long with short, and equal lengths.
    for (const std::string& other : kTexts) {
      Symbol target(other);
      target = original;
      EXPECT_EQ(target, text);
      // A fresh source for each round, since the move below empties it.
      Symbol source(original);
      Symbol move_target(other);
      move_target = std::move(source);
      EXPECT_EQ(move_target, text);
    }
    Symbol self(text);
    const Symbol& alias = self;
    self = alias;
    EXPECT_EQ(self, text);

    std::ostringstream printed;
    printed << original;
    EXPECT_EQ(printed.str(), text);
  }
}

TEST(Symbol, ComparesByText) {
  EXPECT_EQ(Symbol("NIFTY50"), Symbol(std::string("NIFTY50")));
  EXPECT_FALSE(Symbol("NIFTY50") == Symbol("NIFTY5"));
  // The shorter text is a prefix of the longer, so equality must take in the length.
  EXPECT_FALSE(Symbol(std::string(30, 'x')) == Symbol(std::string(29, 'x')));
  EXPECT_EQ(Symbol(std::string(30, 'x')), std::string(30, 'x'));
}

TEST(Symbol, LongSymbolReachesEveryOrderAndTrade) {
  const std::string name = "A-VERY-LONG-INSTRUMENT-SYMBOL-FOR-TESTING";
  OrderBook book(name);
  book.submit_order(Side::Sell, 10.0, 5);
  const SubmitResult result = book.submit_order(Side::Buy, 10.0, 7);
  EXPECT_EQ(result.order.symbol, name);
  // Stops the test here on a wrong count, before trades[0] is read.
  ASSERT_EQ(result.trades.size(), 1U);
  EXPECT_EQ(result.trades[0].symbol, name);
  const SubmitResult copy = result;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.trades[0].symbol, name);
}

}  // namespace
}  // namespace orvane
