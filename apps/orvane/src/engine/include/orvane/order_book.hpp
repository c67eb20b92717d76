#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvane/detail/block_pool.hpp"
#include "orvane/ladder.hpp"
#include "orvane/order.hpp"
#include "orvane/side.hpp"
#include "orvane/symbol.hpp"
#include "orvane/trade.hpp"
#include "orvane/trade_list.hpp"

namespace orvane {

/// What one submission hands back: the incoming order in its final state and its fills.
struct SubmitResult {
  Order order;
  TradeList trades;  ///< in execution order; empty when nothing matched
};

/// The limit order book of one instrument: price-time priority over integer price ticks.
/// Between submissions no level is empty, every resting quantity is at least 1 and the book is
/// never crossed.
///
/// The ladders are read-only outside the book (walk them best first with by_priority()); every
/// change goes through submit_order, which may move any level and order, so what a walk holds
/// (iterators, references to levels and orders) is valid only until the next submission, and
/// until the book is assigned to or destroyed. A book can be moved (O(1), noexcept; onto itself
/// too, which keeps its orders) but not copied; destroying it gives its storage back to the
/// system.
///
/// Threads: a book is used from one thread at a time; reads may run together while nothing
/// submits. Different books share nothing but the process heap (operator new), which any thread
/// may use: books on different threads need no lock.
///
/// Memory follows what the book holds (see detail::BlockPool): an empty book is the record
/// itself (sizeof(OrderBook), 152 bytes on a 64-bit target, and a symbol longer than 23 bytes on
/// the heap); a book of a few orders adds its blocks from the heap, 88 bytes for a side's first
/// level, 64 for its second and third, and 48 more for each level's second order (a level's
/// first order is held in the level), and makes no system call to create, fill or destroy; a
/// book past 256 KiB of storage moves it to slabs mapped from the system, and back to the heap
/// when it falls under 32 KiB. Destroying or assigning to a book gives its heap blocks back one
/// by one: O(levels + blocks) for a book on the heap, O(1) in slabs.
///
/// Failure: when memory runs out, every operation either completes or throws std::bad_alloc and
/// leaves the book exactly as it was (with a new-handler installed, running out of memory is what
/// the handler makes of it). Exhausting an id counter (2^64 - 1 orders or fills) and a clock that
/// cannot be read are fatal errors: the process ends with a report (see fatal.hpp).
struct OrderBook {
  Symbol symbol;                    ///< copied into every order and trade of the book
  Ladder bids{Side::Buy};           ///< resting Buy orders, best (highest) price first
  Ladder asks{Side::Sell};          ///< resting Sell orders, best (lowest) price first
  std::uint64_t next_order_id = 1;  ///< id of the next submitted order
  std::uint64_t next_trade_id = 1;  ///< id of the next fill

  /// An empty book whose symbol is `book_symbol`, both id counters at 1. Allocates only a symbol
  /// longer than 23 bytes; storage is taken when the first order rests.
  explicit OrderBook(std::string_view book_symbol);
  OrderBook(OrderBook&& other) noexcept = default;
  /// Gives this book's storage back, then takes `other`'s orders, ids and storage.
  OrderBook& operator=(OrderBook&& other) noexcept;
  ~OrderBook() { release_storage(); }

  // The depth queries and storage_bytes() cost O(1), read no clock, allocate nothing and never
  // throw.

  /// Price of the highest bid level, or 0.0 when there are no bids.
  [[nodiscard]] double best_bid() const noexcept;
  /// Price of the lowest ask level, or 0.0 when there are no asks.
  [[nodiscard]] double best_ask() const noexcept;
  /// Resting bid orders over all levels (orders, not levels): a running total, O(1).
  [[nodiscard]] std::size_t total_bid_orders() const noexcept;
  /// Resting ask orders over all levels.
  [[nodiscard]] std::size_t total_ask_orders() const noexcept;
  /// best_ask() - best_bid(), an empty side counting as 0.0.
  [[nodiscard]] double spread() const noexcept;
  /// Bytes of memory the book's storage holds: its heap blocks, or its slabs in use, the idle
  /// ones it keeps for reuse and the pages populated ahead of them. O(1). 0 for a book that holds
  /// no order. Whatever the order of submissions, after each one this is at most
  /// 131 x levels + 256 x orders + 4 KiB x (2 + 2 x tree height) x 2 while the book's blocks are
  /// on the heap (exactly the blocks it uses), and at most 3 x that + 3.5 MiB once in slabs (plus,
  /// after reserve_storage(), the bytes it made ready while the book has not grown into them), the
  /// tree height staying under 8 for any book that fits in memory (see Ladder, PriceLevel and
  /// detail::BlockPool for each part). Not counted: the heap's own header of each block (8 bytes,
  /// with the block rounded up to 16), and inside huge-page regions up to 2 MiB the system backs
  /// around the populated end.
  [[nodiscard]] std::size_t storage_bytes() const noexcept { return storage_.resident_bytes(); }

  /// Makes `bytes` of storage ready for the orders about to rest, so that the submissions that
  /// rest them ask the system for nothing and touch no fresh page: for a book that will hold more
  /// than a few hundred KiB, its storage maps and populates them now (see
  /// detail::BlockPool::reserve()). A hint, not a limit: the book grows past it as it would have,
  /// and the bytes count in storage_bytes() from now on. Storage takes about 29 bytes a resting
  /// order in long levels, and up to 128 bytes a level more; storage_bytes() of a like book at
  /// its peak is the best guide. When memory is short it throws std::bad_alloc and leaves the
  /// book as it was.
  void reserve_storage(std::size_t bytes) { storage_.reserve(bytes); }

  /// Matches a limit order against the opposite side at once, best price first and oldest first
  /// within a price, each fill at the resting order's own price; the remainder rests at the
  /// order's own limit. Validates nothing: every input has a defined result (prices convert to
  /// ticks with saturation, quantity 0 trades and rests nothing). Consumes one order id per call
  /// and one trade id per fill; exhausting either counter is a fatal error. When memory runs out
  /// it throws std::bad_alloc and leaves the book exactly as it was, id counters included.
  ///
  /// Cost: O(log L + F + T) for a book of L levels, F fills and T levels taken whole, plus the
  /// storage upkeep after it, O(1) amortised per block taken or given back (one call now and then
  /// moves the book's nodes and blocks to another store or together: O(L + orders) for that
  /// call). Clocks: the monotonic clock once, and once more per fill (its latency_ns); the wall
  /// clock once (the timestamp). Allocates: on the heap for a second fill and as the fills double
  /// (the trade list, which starts from the thread's spare buffer when there is one and, when that
  /// holds more than TradeList::kMostSlack times its fills, moves them to one of their own size
  /// once at the end), and a copy of a symbol longer than 23 bytes in the order and in each trade;
  /// from the book's storage when the remainder rests (a level's block, tree nodes when a leaf
  /// grows or splits: from the heap while the book is small, from slabs past that, which now and
  /// then map a region from the system), and in the upkeep when the storage moves (see
  /// keep_storage_dense). A
  /// one-fill submission of a short symbol that rests nothing and leaves the storage's size alone
  /// allocates nothing.
  SubmitResult submit_order(Side side, double price, std::uint32_t quantity);

 private:
  friend struct internal::StorageAccess;
  struct Take;

  void take_off(Ladder& side, const Take& take) noexcept;

  /// Keeps the storage the size of what the book holds: when the pool asks for it (a few
  /// comparisons of counters: the book outgrew the heap or fell back under it, or its store
  /// is sparse), moves the nodes and order blocks where the pool says, so that memory follows
  /// what rests (see BlockPool for the bound). Best effort: short of memory it stops with the
  /// book whole. Runs after each submission; O(1) amortised per block taken or given back.
  void keep_storage_dense() noexcept {
    if (storage_.upkeep_due()) [[unlikely]]
      move_storage();
  }

  void move_storage() noexcept {
    storage_.begin_moves();
    // Each ladder moves what it can; a ladder stopped short of memory is whole all the same.
    const bool complete = bids.relocate(storage_) && asks.relocate(storage_);
    storage_.end_moves(complete);
  }

  /// Gives the ladders' heap blocks back one by one (O(blocks)); slab blocks go with the pool, so
  /// a book without heap blocks walks nothing. For a book about to die or be overwritten: its
  /// ladders are left pointing at slabs.
  void release_storage() noexcept;

  detail::BlockPool storage_;  // the tree nodes and order blocks of both ladders
};

}  // namespace orvane
