#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "orvane/trade.hpp"

namespace orvane {

/// The fills of one submission in execution order: a contiguous sequence of Trade.
///
/// The first fill is held inline and only a second one moves the list to the heap, so the most
/// common submissions, with no fill or one, allocate nothing. The heap buffer of a list that dies
/// is kept for the next list of the same thread that spills (one buffer a thread, at most
/// kSpareBytes), so a taker that repeats, even one that fills tens of thousands of orders, neither
/// allocates again nor copies its fills as its list grows, nor touches fresh pages; the buffer
/// belongs to the list that holds it, so a list is a plain owned value that points into no book.
/// Moving it costs O(1) and never throws; copying it allocates when it holds more than one fill
/// (and for each symbol longer than 23 bytes) and may throw std::bad_alloc. Reading costs O(1)
/// per fill.
///
/// A short list may take a large spare whole; OrderBook::submit_order sheds that room before it
/// hands the list back (shed_spare_room), so a list that outlives its submission holds room for at
/// most kMostSlack times its fills, or for 8 fills, whatever the thread swept before (unless the
/// heap refused the smaller buffer just then), and the spare stays for the next large sweep.
///
/// Worst case: append_blank is O(1) amortised (the buffer doubles), and O(size) when it grows;
/// memory is 72 bytes a fill of room, at most 2 x size() fills of room but for a spare taken whole
/// (shed as above), and a copy's buffer holds at most kMostSlack x its fills.
class TradeList {
 public:
  using value_type = Trade;
  using iterator = Trade*;
  using const_iterator = const Trade*;

  /// A buffer at most this large is kept for the thread's next spilling list when its list dies:
  /// a fixed cost a thread, held only by a thread whose lists grew that large, against a copy of
  /// every fill on the way up for each large sweep.
  static constexpr std::size_t kSpareBytes = std::size_t{4} << 20;
  /// The most room, in multiples of its fills, that shed_spare_room() leaves a list.
  static constexpr std::size_t kMostSlack = 16;

  // User-provided on purpose: value-initialising a list (`TradeList{}`) must not zero the unbuilt
  // inline slot first, which costs a block fill on every submission.
  TradeList() noexcept {}  // NOLINT(modernize-use-equals-default)

  TradeList(const TradeList& other);
  TradeList& operator=(const TradeList& other) {
    TradeList copy(other);
    *this = std::move(copy);
    return *this;
  }
  /// A moved-from list is empty: the inline fill moves out with the rest.
  TradeList(TradeList&& other) noexcept
      : first_(std::move(other.first_)),
        spilled_(std::exchange(other.spilled_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {
    other.first_.reset();
  }
  TradeList& operator=(TradeList&& other) noexcept {
    if (this != &other) {
      clear();
      first_ = std::move(other.first_);
      other.first_.reset();
      spilled_ = std::exchange(other.spilled_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  // A list with no fill, the most common, dies without a call.
  ~TradeList() {
    if (first_.has_value() || spilled_ != nullptr) clear();
  }

  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] std::size_t size() const noexcept {
    return size_ != 0 ? size_ : static_cast<std::size_t>(first_.has_value());
  }

  [[nodiscard]] Trade* data() noexcept {
    if (size_ != 0) return spilled_;
    return first_ ? std::addressof(*first_) : nullptr;
  }
  [[nodiscard]] const Trade* data() const noexcept {
    if (size_ != 0) return spilled_;
    return first_ ? std::addressof(*first_) : nullptr;
  }
  [[nodiscard]] iterator begin() noexcept { return data(); }
  [[nodiscard]] iterator end() noexcept { return data() + size(); }
  [[nodiscard]] const_iterator begin() const noexcept { return data(); }
  [[nodiscard]] const_iterator end() const noexcept { return data() + size(); }

  [[nodiscard]] Trade& operator[](std::size_t index) noexcept { return data()[index]; }
  [[nodiscard]] const Trade& operator[](std::size_t index) const noexcept { return data()[index]; }
  [[nodiscard]] const Trade& front() const noexcept { return data()[0]; }
  [[nodiscard]] const Trade& back() const noexcept { return data()[size() - 1]; }

  /// Appends a default Trade and returns it, for the caller to fill in place. Throws
  /// std::bad_alloc, the list unchanged, when the buffer cannot grow.
  Trade& append_blank() {
    if (size_ < capacity_) [[likely]]
      return *::new (spilled_ + size_++) Trade();
    // The first fill, held inline, costs no call: most submissions that trade fill once.
    if (capacity_ == 0 && !first_) return first_.emplace();
    return append_blank_slow();
  }

  /// Gives room the fills do not need back to the thread: when the buffer holds room for more
  /// than kMostSlack x size() fills (a short list that took the spare whole), moves the fills to a
  /// buffer of their own size and keeps the large one as the spare. Best effort: short of memory
  /// the list stays as it is. O(1) but when it moves, then O(size) and one allocation; the fills'
  /// addresses change then.
  void shed_spare_room() noexcept {
    if (capacity_ > kMostSlack * size_) [[unlikely]]
      shed_room();
  }

  friend bool operator==(const TradeList& a, const TradeList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

 private:
  // A buffer for at least `count` fills: the thread's spare one when it holds from `count` to
  // `most` fills, else a new one of `count`.
  struct Buffer {
    Trade* trades;
    std::size_t capacity;
  };
  static Buffer allocate(std::size_t count, std::size_t most);
  // Keeps `buffer`, which holds no fill, as the thread's spare when it is the larger and at most
  // kSpareBytes; frees what it does not keep. Allocates nothing.
  static void give_back(Buffer buffer) noexcept;

  Trade& append_blank_slow();
  void shed_room() noexcept;
  void move_to(Buffer buffer) noexcept;
  void clear() noexcept;

  // Left unbuilt until a first fill arrives, so that a submission without one pays nothing for it.
  std::optional<Trade> first_;
  Trade* spilled_ = nullptr;  // every fill once there is more than one, else null
  std::size_t size_ = 0;      // fills in spilled_: 0 or at least 2
  std::size_t capacity_ = 0;  // of spilled_
};

}  // namespace orvane
