// The trade list's heap buffers and the spare buffer each thread keeps for its next spilling list.
//
// The spare lives in two thread-local objects: a plain one (pointer and capacity) that dying
// lists fill without allocating, and a keeper whose destructor frees the spare at thread exit.
// Registering that destructor may allocate, so only allocate() registers it; a thread that never
// allocated a buffer frees the buffers of the lists that die there instead of keeping one.
#include "orvane/trade_list.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace orvane {
namespace {

static_assert(std::is_nothrow_move_constructible_v<Trade>);

// Capacity of a list's first buffer: a sweep of a few levels fits without growing.
constexpr std::size_t kFirstCapacity = 8;

struct Spare {
  Trade* trades = nullptr;
  std::size_t capacity = 0;
  bool kept_at_exit = false;  // the keeper of this thread is registered
};

constinit thread_local Spare spare;

struct SpareKeeper {
  SpareKeeper() noexcept { spare.kept_at_exit = true; }
  SpareKeeper(const SpareKeeper&) = delete;
  SpareKeeper& operator=(const SpareKeeper&) = delete;
  ~SpareKeeper() {
    ::operator delete(std::exchange(spare.trades, nullptr));
    spare.capacity = 0;
    spare.kept_at_exit = false;
  }
};

}  // namespace

TradeList::Buffer TradeList::allocate(std::size_t count, std::size_t most) {
  thread_local SpareKeeper keeper;
  (void)keeper;
  if (spare.capacity >= count && spare.capacity <= most) {
    const Buffer buffer{std::exchange(spare.trades, nullptr), spare.capacity};
    spare.capacity = 0;
    return buffer;
  }
  return {static_cast<Trade*>(::operator new(count * sizeof(Trade))), count};
}

void TradeList::give_back(Buffer buffer) noexcept {
  if (buffer.trades == nullptr) return;
  if (spare.kept_at_exit && buffer.capacity * sizeof(Trade) <= kSpareBytes &&
      buffer.capacity > spare.capacity) {
    std::swap(spare.trades, buffer.trades);
    spare.capacity = buffer.capacity;
  }
  ::operator delete(buffer.trades);
}

TradeList::TradeList(const TradeList& other) : first_(other.first_) {
  if (other.size_ == 0) return;
  const Buffer buffer = allocate(other.size_, kMostSlack * other.size_);
  try {
    std::uninitialized_copy_n(other.spilled_, other.size_, buffer.trades);
  } catch (...) {
    give_back(buffer);
    throw;
  }
  spilled_ = buffer.trades;
  size_ = other.size_;
  capacity_ = buffer.capacity;
}

Trade& TradeList::append_blank_slow() {
  if (size_ == 0) {
    // append_blank() holds a first fill inline itself; this is its fallback.
    if (!first_) return first_.emplace();
    // A second fill: both move to the heap.
    // Any spare will do: a list that stays short sheds it again (shed_spare_room).
    const Buffer buffer = allocate(kFirstCapacity, SIZE_MAX);
    spilled_ = ::new (buffer.trades) Trade(std::move(*first_));
    size_ = 1;
    capacity_ = buffer.capacity;
    first_.reset();
  } else {
    move_to(allocate(2 * capacity_, SIZE_MAX));
  }
  return *::new (spilled_ + size_++) Trade();
}

// The buffer holds more than kMostSlack x size_ fills, so it came from the spare: the fills move
// to the smallest buffer of the doubling sizes that holds them, and it goes back.
void TradeList::shed_room() noexcept {
  std::size_t fitting = kFirstCapacity;
  while (fitting < size_)
    fitting *= 2;
  void* block = ::operator new(fitting * sizeof(Trade), std::nothrow);
  if (block != nullptr) move_to({static_cast<Trade*>(block), fitting});
}

// Moves the fills into `buffer`, which holds at least size_, and gives the old one back.
void TradeList::move_to(Buffer buffer) noexcept {
  std::uninitialized_move_n(spilled_, size_, buffer.trades);
  std::destroy_n(spilled_, size_);
  give_back({spilled_, capacity_});
  spilled_ = buffer.trades;
  capacity_ = buffer.capacity;
}

void TradeList::clear() noexcept {
  first_.reset();
  std::destroy_n(spilled_, size_);
  give_back({std::exchange(spilled_, nullptr), std::exchange(capacity_, 0)});
  size_ = 0;
}

}  // namespace orvane
