// The engine against a deliberately plain model of the matching rules (support/reference_book),
// on long random flows that mix ordinary orders near a mid price with the inputs that are easy
// to get wrong: NaN, negative, zero, sub-tick, half-tick and huge prices, quantities of 0 and
// 4294967295.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "orvane/price.hpp"
#include "support/differential_book.hpp"
#include "support/edge_case_prices.hpp"
#include "support/reference_book.hpp"

namespace orvane {
namespace {

using test_support::DifferentialBook;
using test_support::reference_ticks;

constexpr std::uint32_t kMaxQuantity = std::numeric_limits<std::uint32_t>::max();

// Every bit pattern is some double; a million of them reach subnormals, NaN payloads, the
// half-tick boundaries of small prices and the saturation region alike.
TEST(ReferenceTicks, AgreesWithTheEngineOnArbitraryDoubles) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> near_ticks(-5.0, 5.0e6);
  for (int i = 0; i < 1'000'000; ++i) {
    const double price =
        i % 2 == 0 ? std::bit_cast<double>(rng()) : std::round(near_ticks(rng)) / 100.0 + 0.005;
    ASSERT_EQ(price_to_ticks(price), reference_ticks(price)) << std::hexfloat << price;
  }
}

struct FlowShape {
  std::uint64_t seed;
  double mid;  // prices cluster around it, so its magnitude decides what a tick looks like
};

// Random order flow around a mid price. Buys reach further up and sells further down than the
// other side's prices, so that most orders trade and the book stays shallow; the rest of the
// distribution is the odd values.
class OrderFlow {
 public:
  explicit OrderFlow(const FlowShape& shape) : rng_(shape.seed), mid_(shape.mid) {}

  Side side() { return roll(2) == 0 ? Side::Buy : Side::Sell; }

  double price(Side side) {
    const std::uint64_t kind = roll(1000);
    if (kind < 60) return special_price(kind);
    const std::int64_t offset = static_cast<std::int64_t>(roll(26)) - (side == Side::Buy ? 15 : 10);
    double price = mid_ + static_cast<double>(offset) * 0.01;
    if (kind < 160)
      price += static_cast<double>(roll(100)) * 0.0001;  // sub-tick
    else if (kind < 200)
      price += 0.005;  // on or next to a half tick
    return price;
  }

  std::uint32_t quantity() {
    const std::uint64_t kind = roll(1000);
    if (kind < 5) return 0;
    if (kind < 10) return kMaxQuantity;
    if (kind < 12) return kMaxQuantity - static_cast<std::uint32_t>(roll(3));
    if (kind < 80) return static_cast<std::uint32_t>(1 + roll(5000));
    return static_cast<std::uint32_t>(1 + roll(20));
  }

 private:
  std::uint64_t roll(std::uint64_t n) { return rng_() % n; }

  double special_price(std::uint64_t kind) {
    return test_support::kEdgeCasePrices[kind % std::size(test_support::kEdgeCasePrices)];
  }

  std::mt19937_64 rng_;
  double mid_;
};

class MatchingModel : public ::testing::TestWithParam<FlowShape> {};

constexpr int kSubmissionsPerFlow = 25'000;
// A side deeper than this is swept clean, which keeps the per-step comparisons cheap and
// exercises walks across many levels.
constexpr std::size_t kMaxRestingPerSide = 100;

TEST_P(MatchingModel, EngineAgreesWithTheReferenceAfterEverySubmission) {
  OrderFlow flow(GetParam());
  DifferentialBook both("SEED");
  for (int step = 0; step < kSubmissionsPerFlow; ++step) {
    const test_support::ReferenceBook& model = both.model();
    Side side = flow.side();
    double price = flow.price(side);
    std::uint32_t quantity = flow.quantity();
    if (model.order_count(Side::Buy) > kMaxRestingPerSide) {
      side = Side::Sell;
      price = step % 2 == 0 ? -1.0 : std::nan("");
      quantity = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(model.resting_quantity(Side::Buy), kMaxQuantity));
    } else if (model.order_count(Side::Sell) > kMaxRestingPerSide) {
      side = Side::Buy;
      price = step % 2 == 0 ? 1.0e300 : std::numeric_limits<double>::infinity();
      quantity = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(model.resting_quantity(Side::Sell), kMaxQuantity));
    }
    ASSERT_EQ(both.submit(side, price, quantity), "") << "step " << step;
    ASSERT_EQ(both.compare_resting(), "") << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, MatchingModel,
                         ::testing::Values(FlowShape{1, 1000.0}, FlowShape{42, 2981.5},
                                           FlowShape{2024, 24500.5}, FlowShape{987654321, 0.05},
                                           FlowShape{31337, 1.0e15}),
                         [](const ::testing::TestParamInfo<FlowShape>& param_info) {
                           return "Seed" + std::to_string(param_info.param.seed);
                         });

}  // namespace
}  // namespace orvane
