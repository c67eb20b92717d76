// The ladder's flat array against a std::map of levels, on the operations that matching makes:
// resting at a price near the top of the book, and taking the best level off when it empties.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "orvane/ladder.hpp"
#include "orvane/order_pool.hpp"
#include "orvane/price_level.hpp"

namespace orvane {
namespace {

constexpr Ticks kMid = 100'000;

// Ask prices drawn within `depth` ticks of the mid, most of them near it, as in a live book.
std::vector<Ticks> ask_keys(std::size_t count, int depth) {
  std::mt19937_64 rng(11);
  std::geometric_distribution<int> distance(4.0 / depth);
  std::vector<Ticks> keys;
  keys.reserve(count);
  for (std::size_t n = 0; n < count; ++n)
    keys.push_back(kMid + static_cast<Ticks>(distance(rng) % depth));
  return keys;
}

constexpr std::size_t kRestsPerLevelTaken = 8;

void BM_FlatLadderRestAndTakeBest(benchmark::State& state) {
  const std::vector<Ticks> keys = ask_keys(1 << 16, static_cast<int>(state.range(0)));
  Ladder asks(Side::Sell);
  std::size_t n = 0;
  std::uint64_t id = 1;
  for (auto _ : state) {
    asks.rest(keys[n++ & (keys.size() - 1)], RestingOrder{id++, 1000.0, 0, 1});
    if (n % kRestsPerLevelTaken == 0) {
      LadderLevel& best = asks.by_priority().front();
      asks.remove_front(best, best.orders.size());
      asks.remove_best_levels(1);
    }
  }
  state.counters["levels"] = static_cast<double>(asks.level_count());
}
BENCHMARK(BM_FlatLadderRestAndTakeBest)->Arg(16)->Arg(256)->Arg(4096);

void BM_MapLadderRestAndTakeBest(benchmark::State& state) {
  const std::vector<Ticks> keys = ask_keys(1 << 16, static_cast<int>(state.range(0)));
  std::map<Ticks, PriceLevel> asks;
  OrderPool pool;
  std::size_t n = 0;
  std::uint64_t id = 1;
  for (auto _ : state) {
    asks[keys[n++ & (keys.size() - 1)]].push_back(RestingOrder{id++, 1000.0, 0, 1}, pool);
    if (n % kRestsPerLevelTaken == 0) {
      auto best = asks.begin();
      best->second.pop_front(best->second.size(), pool);
      asks.erase(best);
    }
  }
  state.counters["levels"] = static_cast<double>(asks.size());
}
BENCHMARK(BM_MapLadderRestAndTakeBest)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
}  // namespace orvane
