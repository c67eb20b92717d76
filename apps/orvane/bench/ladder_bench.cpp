// The ladder against a std::map of levels, on the operations that matching makes: resting at a
// price near the top of the book or anywhere in a wide one, and taking the best level off when it
// empties.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "orvane/detail/block_pool.hpp"
#include "orvane/internal/storage_access.hpp"
#include "orvane/ladder.hpp"
#include "orvane/price_level.hpp"

namespace orvane {
namespace {

using detail::BlockPool;

using Access = internal::StorageAccess;

constexpr Ticks kMid = 100'000'000;

// Ask prices within `depth` ticks of the mid: most of them near it, as in a live book, or spread
// evenly over the whole depth, as in a wide book.
std::vector<Ticks> ask_prices(std::size_t count, int depth, bool uniform) {
  std::mt19937_64 rng(11);
  std::geometric_distribution<int> distance(4.0 / depth);
  std::vector<Ticks> prices;
  prices.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    const auto offset =
        uniform ? rng() % static_cast<Ticks>(depth) : static_cast<Ticks>(distance(rng) % depth);
    prices.push_back(kMid + offset);
  }
  return prices;
}

constexpr std::size_t kRestsPerLevelTaken = 8;

void ladder_rest_and_take_best(benchmark::State& state, bool uniform) {
  const std::vector<Ticks> prices = ask_prices(1 << 16, static_cast<int>(state.range(0)), uniform);
  BlockPool pool;
  Ladder asks = Access::make_ladder(Side::Sell);
  const internal::ReleaseAtEnd release_asks(asks, pool);
  std::size_t n = 0;
  std::uint64_t id = 1;
  for (auto _ : state) {
    Access::rest(asks, prices[n++ & (prices.size() - 1)], RestingOrder{id++, 1000.0, 0, 1}, pool);
    if (n % kRestsPerLevelTaken == 0) {
      Access::remove_best_levels(asks, 1, pool);
    }
  }
  state.counters["levels"] = static_cast<double>(asks.level_count());
}

void map_rest_and_take_best(benchmark::State& state, bool uniform) {
  const std::vector<Ticks> prices = ask_prices(1 << 16, static_cast<int>(state.range(0)), uniform);
  std::map<Ticks, PriceLevel> asks;
  BlockPool pool;
  std::size_t n = 0;
  std::uint64_t id = 1;
  for (auto _ : state) {
    Access::push_back(asks[prices[n++ & (prices.size() - 1)]], RestingOrder{id++, 1000.0, 0, 1},
                      pool);
    if (n % kRestsPerLevelTaken == 0) {
      auto best = asks.begin();
      Access::pop_front(best->second, best->second.size(), pool);
      asks.erase(best);
    }
  }
  state.counters["levels"] = static_cast<double>(asks.size());
  for (auto& level : asks)
    Access::release(level.second, pool);
}

void BM_LadderRestNearTop(benchmark::State& state) {
  ladder_rest_and_take_best(state, false);
}
void BM_MapRestNearTop(benchmark::State& state) {
  map_rest_and_take_best(state, false);
}
void BM_LadderRestAnywhere(benchmark::State& state) {
  ladder_rest_and_take_best(state, true);
}
void BM_MapRestAnywhere(benchmark::State& state) {
  map_rest_and_take_best(state, true);
}
BENCHMARK(BM_LadderRestNearTop)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_MapRestNearTop)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_LadderRestAnywhere)->Arg(4096)->Arg(1'000'000);
BENCHMARK(BM_MapRestAnywhere)->Arg(4096)->Arg(1'000'000);

// A new level in a ladder of 100000 levels at even prices: beyond the best, below the worst, in
// the middle (each next to the one before), or at a random place. Every iteration creates a
// level. The first three cost about the same; at random places the cost is cache misses, since a
// book of this size does not fit the caches.
enum class Where { Best, Worst, Middle, Anywhere };
constexpr benchmark::IterationCount kIterations = 50'000;

void ladder_new_level(benchmark::State& state, Where where) {
  constexpr Ticks kLevels = 100'000;
  constexpr Ticks kBase = 10'000'000;
  BlockPool pool;
  Ladder bids = Access::make_ladder(Side::Buy);
  const internal::ReleaseAtEnd release_bids(bids, pool);
  std::uint64_t id = 1;
  for (Ticks n = 0; n < kLevels; ++n)
    Access::rest(bids, kBase + 2 * n, RestingOrder{id++, 1.0, 0, 1}, pool);
  std::vector<Ticks> odd(kLevels);
  std::iota(odd.begin(), odd.end(), Ticks{0});
  std::ranges::shuffle(odd, std::mt19937_64(3));
  std::size_t n = 0;
  for (auto _ : state) {
    Ticks ticks = 0;
    switch (where) {
      case Where::Best:
        ticks = kBase + 2 * kLevels + n;
        break;
      case Where::Worst:
        ticks = kBase - 1 - n;
        break;
      case Where::Middle:
        ticks = kBase + kLevels + 2 * n + 1;
        break;
      case Where::Anywhere:
        ticks = kBase + 2 * odd[n % kLevels] + 1;
        break;
    }
    Access::rest(bids, ticks, RestingOrder{id++, 1.0, 0, 1}, pool);
    ++n;  // at most kIterations, fewer than the prices prepared
  }
}

void BM_LadderNewLevelAtBest(benchmark::State& state) {
  ladder_new_level(state, Where::Best);
}
void BM_LadderNewLevelAtWorst(benchmark::State& state) {
  ladder_new_level(state, Where::Worst);
}
void BM_LadderNewLevelInTheMiddle(benchmark::State& state) {
  ladder_new_level(state, Where::Middle);
}
void BM_LadderNewLevelAnywhere(benchmark::State& state) {
  ladder_new_level(state, Where::Anywhere);
}
BENCHMARK(BM_LadderNewLevelAtBest)->Iterations(kIterations);
BENCHMARK(BM_LadderNewLevelAtWorst)->Iterations(kIterations);
BENCHMARK(BM_LadderNewLevelInTheMiddle)->Iterations(kIterations);
BENCHMARK(BM_LadderNewLevelAnywhere)->Iterations(kIterations);

}  // namespace
}  // namespace orvane
