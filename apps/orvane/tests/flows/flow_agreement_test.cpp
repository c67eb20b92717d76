// Every flow of the flow suite, small, through the engine and through the yardstick engines (the
// plain engine, and the array book where it can hold the flow): all must hand back the same
// orders and fills, read the same depth and leave the same books.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "flows/flow_run.hpp"

namespace orvane::flows {
namespace {

template <typename Book>
std::size_t resting_orders(Market<Book>& market, std::size_t index) {
  return market[index].total_bid_orders() + market[index].total_ask_orders();
}

class FlowAgreement : public ::testing::TestWithParam<FlowKind> {};

TEST_P(FlowAgreement, EngineAndPlainEngineAgree) {
  // Two sizes, as a single-book flow's shape follows its size. Orders spread over thousands of
  // books mostly make a book's first storage: one size of fewer keeps the test quick under the
  // sanitizers.
  const std::vector<std::uint64_t> sizes = book_count(GetParam()) == 1
                                               ? std::vector<std::uint64_t>{997, 20'000}
                                               : std::vector<std::uint64_t>{4'000};
  for (const std::uint64_t orders : sizes) {
    SCOPED_TRACE(orders);
    Market<OrderBook> market(GetParam());
    Market<PlainBook> plain(GetParam());
    const FlowOutcome ours = run_flow(market, GetParam(), orders, 1, true);
    const FlowOutcome theirs = run_flow(plain, GetParam(), orders, 1, true);
    if (GetParam() != FlowKind::WideResting) {
      EXPECT_GT(ours.trades, 0U);
    }
    EXPECT_EQ(ours.trades, theirs.trades);
    EXPECT_EQ(ours.results_digest, theirs.results_digest) << "orders or fills differ";
    EXPECT_EQ(ours.depth_digest, theirs.depth_digest) << "depth queries differ";
    EXPECT_EQ(ours.book_digest, theirs.book_digest) << "resting orders differ";
    EXPECT_EQ(market.listed(), plain.listed());
    for (std::size_t index = 0; index < market.size(); ++index) {
      ASSERT_EQ(market[index].total_bid_orders(), plain[index].total_bid_orders()) << index;
      ASSERT_EQ(market[index].total_ask_orders(), plain[index].total_ask_orders()) << index;
    }
    const std::optional<ArrayLimits> limits = array_limits(GetParam(), orders, 1);
    ASSERT_EQ(limits.has_value(), book_count(GetParam()) == 1);
    if (!limits) continue;
    ArrayBook array("FLOWS", *limits);
    const FlowOutcome indexed = run_flow(array, GetParam(), orders, 1, true);
    EXPECT_EQ(indexed.trades, ours.trades);
    EXPECT_EQ(indexed.results_digest, ours.results_digest) << "the array book's fills differ";
    EXPECT_EQ(indexed.depth_digest, ours.depth_digest) << "the array book's depth differs";
    EXPECT_EQ(indexed.book_digest, ours.book_digest) << "the array book's resting orders differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, FlowAgreement, ::testing::ValuesIn(kAllFlows),
                         [](const ::testing::TestParamInfo<FlowKind>& param_info) {
                           std::string name(flow_name(param_info.param));
                           std::erase(name, '-');
                           return name;
                         });

// The array book against the engine order by order, on what its flows rarely do: a side emptied
// and refilled, the best price stepping over empty ticks, partial fills, an order of quantity 0
// that would cross, orders at the edges of its range.
TEST(ArrayBook, MatchesTheEngineOrderByOrder) {
  struct Step {
    Side side;
    double price;
    std::uint32_t quantity;
  };
  const std::vector<Step> steps = {
      {Side::Sell, 100.05, 5}, {Side::Sell, 100.01, 3}, {Side::Sell, 100.01, 4},
      {Side::Buy, 100.00, 0},  {Side::Buy, 100.02, 0},  {Side::Buy, 100.01, 5},
      {Side::Buy, 100.10, 20}, {Side::Buy, 99.00, 2},   {Side::Buy, 99.50, 1},
      {Side::Sell, 98.00, 3},  {Side::Sell, 99.00, 40}, {Side::Buy, 100.10, 40},
      {Side::Sell, 98.00, 1},  {Side::Buy, 100.10, 1},
  };
  OrderBook book("X");
  ArrayBook array("X", ArrayLimits{price_to_ticks(98.00), price_to_ticks(100.10), steps.size()});
  for (std::size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE(n);
    const Step& step = steps[n];
    const SubmitResult ours = book.submit_order(step.side, step.price, step.quantity);
    const ArrayBook::Result theirs = array.submit_order(step.side, step.price, step.quantity);
    EXPECT_EQ(theirs.order.id, ours.order.id);
    EXPECT_EQ(theirs.order.quantity, ours.order.quantity);
    ASSERT_EQ(theirs.trades.size(), ours.trades.size());
    for (std::size_t k = 0; k < ours.trades.size(); ++k) {
      EXPECT_EQ(theirs.trades[k].trade_id, ours.trades[k].trade_id);
      EXPECT_EQ(theirs.trades[k].buy_order_id, ours.trades[k].buy_order_id);
      EXPECT_EQ(theirs.trades[k].sell_order_id, ours.trades[k].sell_order_id);
      EXPECT_EQ(theirs.trades[k].price, ours.trades[k].price);
      EXPECT_EQ(theirs.trades[k].quantity, ours.trades[k].quantity);
    }
    EXPECT_EQ(array.best_bid(), book.best_bid());
    EXPECT_EQ(array.best_ask(), book.best_ask());
    EXPECT_EQ(array.total_bid_orders(), book.total_bid_orders());
    EXPECT_EQ(array.total_ask_orders(), book.total_ask_orders());
    EXPECT_EQ(book_digest(array), book_digest(book));
  }
}

// The flows of many books keep the shape they are named for: the generator's own account of
// each book (what rests, when a side is taken whole, when an instrument is delisted) must match
// what the engine does with the orders, or books grow past their cap or are never replaced.
struct ShapeCase {
  FlowKind kind;
  std::uint64_t orders;
  std::size_t busiest_least;  // resting orders in the busiest book at the end, at least
  std::size_t busiest_most;   // and at most
  std::size_t books_listed;   // at least, over the run
};

constexpr std::array<ShapeCase, 4> kShapeCases{{
    {FlowKind::ManyThin, 60'000, 6, 6, 20'000},
    {FlowKind::ManyDeep, 100'000, 150, 200, 400},
    // Spread evenly, 20000 orders would leave a few in each book.
    {FlowKind::Popular, 20'000, 400, 2'500, 5'000},
    // 20000 orders of 10 to 50 a book: at least 400 listings past the first 64.
    {FlowKind::Listings, 20'000, 20, 50, 464},
}};

TEST(ManyBookFlows, BooksKeepTheirShape) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(flow_name(c.kind));
    Market<PlainBook> market(c.kind);
    ASSERT_EQ(market.size(), book_count(c.kind));
    const FlowOutcome outcome = run_flow(market, c.kind, c.orders, 7, false);
    EXPECT_GT(outcome.trades, c.orders / 20);
    EXPECT_GE(market.listed(), c.books_listed);
    std::size_t busiest = 0;
    std::size_t holding = 0;
    for (std::size_t index = 0; index < market.size(); ++index) {
      busiest = std::max(busiest, resting_orders(market, index));
      holding += resting_orders(market, index) > 0 ? 1 : 0;
    }
    EXPECT_GE(busiest, c.busiest_least);
    EXPECT_LE(busiest, c.busiest_most);
    EXPECT_GT(holding, market.size() / 2) << "orders reach too few of the books";
  }
}

TEST(ManyBookFlows, RelistReplacesOneBookWithAnEmptyOneOfANewSymbol) {
  Market<OrderBook> market(FlowKind::Listings);
  ASSERT_EQ(market.listed(), market.size());
  (void)market[3].submit_order(Side::Buy, 100.0, 5);
  (void)market[4].submit_order(Side::Sell, 101.0, 5);
  market.relist(3);
  EXPECT_EQ(market.listed(), market.size() + 1);
  EXPECT_EQ(std::string_view(market[3].symbol), market_symbol(market.size()));
  EXPECT_EQ(market[3].total_bid_orders(), 0U);
  EXPECT_EQ(market[3].next_order_id, 1U);
  EXPECT_EQ(market[4].total_ask_orders(), 1U);
  EXPECT_EQ(std::string_view(market[4].symbol), "SYM00004");
}

}  // namespace
}  // namespace orvane::flows
