/*
 * Matches orders against a book indexed by price whose memory is all mapped up front. array_limits
 * replays a flow to learn its price range, from which the constructor sizes the slots.
 * submit_order takes from the opposite side's best slot onward and hands any remainder to rest,
 * which appends it to the queue of its own slot. A side's level count says whether its best index
 * means anything, so both methods must keep counts, indexes and queues in step.
 */
#include "flows/array_engine.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <new>

#include "orvane/base/checked.hpp"
#include "orvane/base/clock.hpp"

namespace orvane::flows {
namespace {

// Maps `bytes` of zeroed memory, asks for huge pages and touches every page, so that the book's
// first submissions fault nothing in. Throws std::bad_alloc when the system refuses.
void* map_populated(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice: without it the book works the same
  auto* bytes_at = static_cast<volatile std::byte*>(memory);
  for (std::size_t offset = 0; offset < bytes; offset += 4096)
    bytes_at[offset] = std::byte{0};
  return memory;
}

}  // namespace

std::optional<ArrayLimits> array_limits(FlowKind kind, std::uint64_t orders, std::uint64_t seed) {
  if (book_count(kind) != 1 || orders > ArrayBook::kMostOrders) return std::nullopt;
  // The lowest starts at the largest tick and the highest at 0, so the first order sets both, and
  // a flow without orders leaves them crossed.
  ArrayLimits limits{~Ticks{0}, 0, orders};
  OrderFlow flow(kind, orders, seed);
  std::array<FlowOrder, 4096> batch;
  for (std::size_t count = flow.next(batch); count > 0; count = flow.next(batch)) {
    for (std::size_t i = 0; i < count; ++i) {
      const Ticks ticks = price_to_ticks(batch[i].price);
      limits.lowest = std::min(limits.lowest, ticks);
      limits.highest = std::max(limits.highest, ticks);
    }
  }
  if (limits.highest < limits.lowest) limits = {0, 0, orders};  // no orders
  if (limits.highest - limits.lowest >= ArrayBook::kMostSlots) return std::nullopt;
  return limits;
}

// The range is inclusive: ticks 100 to 105 need 6 slots. The arena has one record more than there
// are orders, because ids start at 1 and index 0 stands for none.
ArrayBook::ArrayBook(std::string_view book_symbol, const ArrayLimits& limits)
    : symbol(book_symbol),
      lowest_(limits.lowest),
      slot_count_(limits.highest - limits.lowest + 1),
      record_count_(limits.orders + 1),
      slots_(static_cast<Slot*>(map_populated(slot_count_ * sizeof(Slot)))),
      records_(nullptr) {
  // The destructor does not run when a constructor throws, so the slots must be unmapped here.
  try {
    records_ = static_cast<Record*>(map_populated(record_count_ * sizeof(Record)));
  } catch (...) {
    ::munmap(slots_, slot_count_ * sizeof(Slot));
    throw;
  }
}

ArrayBook::~ArrayBook() {
  ::munmap(slots_, slot_count_ * sizeof(Slot));
  ::munmap(records_, record_count_ * sizeof(Record));
}

ArrayBook::Result ArrayBook::submit_order(Side side, double price, std::uint32_t quantity) {
  const std::uint64_t at = price_to_ticks(price) - lowest_;
  const base::MonotonicInstant start = base::monotonic_now();
  const std::uint64_t id = next_order_id_;
  next_order_id_ = base::checked_add(next_order_id_, std::uint64_t{1});
  const bool buying = side == Side::Buy;
  std::uint32_t remaining = quantity;
  trades_.clear();

  // The opposite side's best level while it can trade, oldest order first.
  std::size_t& levels = buying ? ask_levels_ : bid_levels_;
  std::size_t& resting_orders = buying ? ask_orders_ : bid_orders_;
  std::uint64_t& best = buying ? best_ask_ : best_bid_;
  // The level count is tested before best, which is stale once the side is empty. With asks of 3
  // at slot 2 and 4 at slot 5, a buy of 5 at slot 5 takes 3, steps best to 5 and takes 2, leaving
  // 2 there.
  while (remaining > 0 && levels > 0 && (buying ? best <= at : best >= at)) {
    Slot& slot = slots_[best];
    while (remaining > 0 && slot.head != 0) {
      Record& resting = records_[slot.head];
      const std::uint32_t fill = std::min(resting.quantity, remaining);
      Trade& trade = trades_.emplace_back();
      trade.symbol = symbol;
      trade.trade_id = next_trade_id_;
      trade.buy_order_id = buying ? id : slot.head;
      trade.sell_order_id = buying ? slot.head : id;
      trade.price = resting.price;
      trade.quantity = fill;
      trade.latency_ns = base::elapsed_ns(start, base::monotonic_now());
      next_trade_id_ = base::checked_add(next_trade_id_, std::uint64_t{1});
      remaining -= fill;
      resting.quantity -= fill;
      if (resting.quantity > 0) break;
      slot.head = resting.next;
      --resting_orders;
    }
    // An order still at the head means the incoming one is used up. An emptied slot goes on to the
    // steps below even when nothing remains to fill, since best must not stay on an empty level.
    if (slot.head != 0) break;
    slot.tail = 0;
    // Leaving here keeps the scan below from running off the slots, as it stops only at an
    // occupied one.
    if (--levels == 0) break;
    // The next level of the side, over the empty ticks between.
    do {
      best = buying ? best + 1 : best - 1;
    } while (slots_[best].head == 0);
  }

  const std::int64_t timestamp = base::wall_clock_timestamp_ns();
  if (remaining > 0) rest(at, static_cast<std::uint32_t>(id), price, timestamp, remaining, buying);
  Order order;
  order.symbol = symbol;
  order.id = id;
  order.price = price;
  order.timestamp = timestamp;
  order.quantity = remaining;
  order.side = side;
  return Result{std::move(order), trades_};
}

void ArrayBook::rest(std::uint64_t at, std::uint32_t id, double price, std::int64_t timestamp,
                     std::uint32_t quantity, bool buying) {
  records_[id] = Record{price, timestamp, quantity, 0};
  Slot& slot = slots_[at];
  if (slot.head == 0) {
    slot.head = id;
    std::size_t& levels = buying ? bid_levels_ : ask_levels_;
    std::uint64_t& best = buying ? best_bid_ : best_ask_;
    // An empty side takes the new slot whatever its old best index says.
    if (levels == 0 || (buying ? at > best : at < best)) best = at;
    ++levels;
  } else {
    records_[slot.tail].next = id;
  }
  slot.tail = id;
  ++(buying ? bid_orders_ : ask_orders_);
}

}  // namespace orvane::flows
