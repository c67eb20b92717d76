/*
 * Reduces the resting orders of an engine's book to one number, so that engines can be compared by
 * a single equality, and supplies the symbols, storage totals and timer cost of a run. The
 * book_digest overloads differ in how they walk their book, while add_resting folds the orders for
 * all of them.
 */
#include "flows/flow_run.hpp"

#include <utility>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orvane::flows {
namespace {

// The digest depends on the sequence of its words, so this sequence and the walk, best price first
// and oldest order first, must stay the same for all engines.
void add_resting(Digest& digest, Side side, Ticks ticks, std::uint64_t id, double price,
                 std::uint32_t quantity) {
  digest.add(std::uint64_t{static_cast<std::uint8_t>(side)});
  digest.add(ticks);
  digest.add(id);
  digest.add(price);
  digest.add(std::uint64_t{quantity});
}

}  // namespace

std::uint64_t book_digest(const OrderBook& book) {
  Digest digest;
  const std::pair<const Ladder*, Side> sides[] = {{&book.bids, Side::Buy},
                                                  {&book.asks, Side::Sell}};
  for (const auto& [ladder, side] : sides) {
    for (const LadderLevel& level : ladder->by_priority()) {
      for (const RestingOrder& order : level.orders)
        add_resting(digest, side, level.ticks, order.id, order.price, order.quantity);
    }
  }
  return digest.value();
}

std::uint64_t book_digest(const PlainBook& book) {
  Digest digest;
  for (auto it = book.bids.rbegin(); it != book.bids.rend(); ++it) {
    for (const PlainBook::Order& order : it->second)
      add_resting(digest, Side::Buy, it->first, order.id, order.price, order.quantity);
  }
  for (const auto& [ticks, level] : book.asks) {
    for (const PlainBook::Order& order : level)
      add_resting(digest, Side::Sell, ticks, order.id, order.price, order.quantity);
  }
  return digest.value();
}

std::uint64_t book_digest(const ArrayBook& book) {
  Digest digest;
  book.for_each_resting(
      [&digest](Side side, Ticks ticks, std::uint64_t id, double price, std::uint32_t quantity) {
        add_resting(digest, side, ticks, id, price, quantity);
      });
  return digest.value();
}

std::string market_symbol(std::uint64_t number) {
  // Three letters, the 20 digits of the largest 64-bit number and the terminator fill the 24 bytes
  // exactly. Five digits is only a minimum width: 123456 gives SYM123456.
  char text[24];
  std::snprintf(text, sizeof text, "SYM%05llu", static_cast<unsigned long long>(number));
  return text;
}

std::size_t storage_bytes(const Market<OrderBook>& market) {
  std::size_t total = 0;
  for (std::size_t index = 0; index < market.size(); ++index)
    total += market[index].storage_bytes();
  return total;
}

std::size_t storage_bytes(const Market<PlainBook>& /*market*/) {
  return 0;
}

std::uint64_t timer_overhead_ns() {
  using Clock = std::chrono::steady_clock;
  std::vector<std::uint64_t> spans(100'000);
  for (std::uint64_t& span : spans) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = Clock::now();
    span = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
  }
  // Of the 100000 spans this is the one at index 50000 in sorted order, which nth_element puts in
  // place without sorting the rest. A few spans stretched by an interruption barely move a median,
  // but would raise a mean.
  const auto middle = spans.begin() + static_cast<std::ptrdiff_t>(spans.size() / 2);
  std::nth_element(spans.begin(), middle, spans.end());
  return *middle;
}

}  // namespace orvane::flows
