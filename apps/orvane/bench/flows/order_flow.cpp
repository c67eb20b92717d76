#include "flows/order_flow.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace orvane::flows {

// The shape of the books of a capped flow (OrderFlow::capped).
struct CappedBooks {
  std::uint32_t cap;         // resting orders a book holds at most
  std::int64_t spread;       // ticks from the mid within which orders rest
  std::uint64_t taker_odds;  // 1 in taker_odds of a book's orders takes a side, below the cap
};

namespace {

constexpr std::array<std::pair<FlowKind, std::string_view>, 15> kNames = {{
    {FlowKind::Benchmark, "benchmark"},
    {FlowKind::NearMid, "near-mid"},
    {FlowKind::WideCrossing, "wide-crossing"},
    {FlowKind::WideResting, "wide-resting"},
    {FlowKind::Sweeps, "sweeps"},
    {FlowKind::RisingTop, "rising-top"},
    {FlowKind::LongLevel, "long-level"},
    {FlowKind::Churn, "churn"},
    {FlowKind::DepthPolled, "depth-polled"},
    {FlowKind::Requote, "requote"},
    {FlowKind::ScatteredSweep, "scattered-sweep"},
    {FlowKind::ManyThin, "many-thin"},
    {FlowKind::ManyDeep, "many-deep"},
    {FlowKind::Popular, "popular"},
    {FlowKind::Listings, "listings"},
}};

double price_of(std::int64_t ticks) {
  return static_cast<double>(ticks) / 100.0;
}

constexpr std::int64_t kSweepsBackgroundGap = 200;  // ticks between the mid and the background
constexpr std::int64_t kScatteredRange = 200'000;   // ticks below the mid

// The flows of many books. A FlowOrder names its book in 16 bits.
constexpr std::size_t kManyThinBooks = 20'000;
constexpr std::size_t kManyDeepBooks = 400;
constexpr std::size_t kPopularBooks = 5'000;
constexpr std::uint64_t kPopularStride = 2'089;  // prime to kPopularBooks: ranks spread over books
constexpr std::size_t kListedBooks = 64;
static_assert(std::max({kManyThinBooks, kManyDeepBooks, kPopularBooks, kListedBooks}) <= 65'536);

constexpr CappedBooks kThinBooks = {6, 5, 4};
constexpr CappedBooks kDeepBooks = {200, 250, 96};  // about 100 resting orders a book

// A book's mid, from its index: spread over 100.00 to 1000.00.
std::int64_t book_mid(std::size_t index) {
  return 10'000 + static_cast<std::int64_t>(index * 7'919 % 90'000);
}

}  // namespace

std::string_view flow_name(FlowKind kind) {
  return std::ranges::find(kNames, kind, &std::pair<FlowKind, std::string_view>::first)->second;
}

std::vector<std::string_view> flow_names() {
  std::vector<std::string_view> names;
  for (const auto& entry : kNames)
    names.push_back(entry.second);
  return names;
}

std::optional<FlowKind> flow_named(std::string_view name) {
  const auto* found =
      std::ranges::find(kNames, name, &std::pair<FlowKind, std::string_view>::second);
  if (found == kNames.end()) return std::nullopt;
  return found->first;
}

bool polls_depth(FlowKind kind) {
  return kind == FlowKind::DepthPolled;
}

std::size_t book_count(FlowKind kind) {
  switch (kind) {
    case FlowKind::ManyThin:
      return kManyThinBooks;
    case FlowKind::ManyDeep:
      return kManyDeepBooks;
    case FlowKind::Popular:
      return kPopularBooks;
    case FlowKind::Listings:
      return kListedBooks;
    default:
      return 1;
  }
}

OrderFlow::OrderFlow(FlowKind kind, std::uint64_t total, std::uint64_t seed)
    : kind_(kind), total_(total), rng_(seed) {
  switch (kind) {
    case FlowKind::WideResting:
      mid_ = 2'000'000;
      break;
    case FlowKind::Sweeps:
    case FlowKind::Requote:
      mid_ = 500'000;
      break;
    default:
      mid_ = 100'000;
      break;
  }
  if (book_count(kind) == 1) return;
  books_.resize(book_count(kind));
  for (std::size_t index = 0; index < books_.size(); ++index)
    books_[index].mid = book_mid(index);
  if (kind == FlowKind::Popular) {
    // Rank r (from 0) draws a share 1 / (r + 1) of the orders, normalised.
    double sum = 0.0;
    for (std::size_t rank = 0; rank < books_.size(); ++rank) {
      sum += 1.0 / static_cast<double>(rank + 1);
      popularity_.push_back(sum);
    }
    for (double& share : popularity_)
      share /= sum;
  }
  if (kind == FlowKind::Listings) {
    // The books listed before the first order, each with its own number of orders to go.
    for (BookState& book : books_)
      book.orders_left = static_cast<std::uint32_t>(10 + roll(41));
  }
}

std::size_t OrderFlow::next(std::span<FlowOrder> batch) {
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(batch.size(), total_ - made_));
  for (std::size_t i = 0; i < count; ++i)
    batch[i] = make(made_++);
  return count;
}

FlowOrder OrderFlow::make(std::uint64_t n) {
  switch (kind_) {
    case FlowKind::Benchmark: {
      constexpr FlowOrder kSeeds[] = {
          {Side::Sell, 24500.5, 5000}, {Side::Sell, 24501.0, 10000}, {Side::Sell, 24502.0, 15000}};
      if (n < 3) return kSeeds[n];
      return {Side::Buy, 24500.5 + static_cast<double>((n - 3) % 3) * 0.5, 1};
    }
    case FlowKind::NearMid:
      if (n % 16 == 0) mid_ += static_cast<std::int64_t>(roll(3)) - 1;
      return near_mid(mid_, 50);
    case FlowKind::DepthPolled:
      if (n % 16 == 0) mid_ += static_cast<std::int64_t>(roll(3)) - 1;
      return near_mid(mid_, 500);
    case FlowKind::WideCrossing: {
      const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
      const auto ticks = 1'000'000 + static_cast<std::int64_t>(roll(100'000));
      return {side, price_of(ticks), static_cast<std::uint32_t>(1 + roll(100))};
    }
    case FlowKind::WideResting: {
      const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
      const auto distance = 1 + static_cast<std::int64_t>(roll(1'000'000));
      const std::int64_t ticks = side == Side::Buy ? mid_ - distance : mid_ + distance;
      return {side, price_of(ticks), static_cast<std::uint32_t>(1 + roll(100))};
    }
    case FlowKind::Sweeps:
      return sweeps();
    case FlowKind::RisingTop: {
      if (n + 1 == total_) {
        // Takes every bid, down to the first one.
        return {Side::Sell, price_of(mid_), static_cast<std::uint32_t>(rising_sum_)};
      }
      const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
      rising_sum_ += quantity;
      return {Side::Buy, price_of(mid_ + static_cast<std::int64_t>(n)), quantity};
    }
    case FlowKind::LongLevel: {
      // A queue of up to 10000 one-share sells, then buys that take its head in turn with sells
      // that join its tail, so it stays that long.
      const std::uint64_t depth = std::min<std::uint64_t>(total_ / 2, 10'000);
      const bool sell = n < depth || (n - depth) % 2 == 1;
      return {sell ? Side::Sell : Side::Buy, 1000.0, 1};
    }
    case FlowKind::Churn:
      return {n % 2 == 0 ? Side::Sell : Side::Buy, 1000.0, 1};
    case FlowKind::Requote:
      return requote();
    case FlowKind::ScatteredSweep:
      return scattered_sweep();
    case FlowKind::ManyThin:
      return capped(kThinBooks);
    case FlowKind::ManyDeep:
      return capped(kDeepBooks);
    case FlowKind::Popular:
      return popular();
    case FlowKind::Listings:
      return listings();
  }
  return {Side::Buy, 0.0, 0};
}

// Buys reach 10 ticks lower and sells 10 higher than an even spread, so that about half the
// orders trade and a book rests on both sides.
FlowOrder OrderFlow::near_mid(std::int64_t mid, std::int64_t half_width) {
  const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
  const std::int64_t offset =
      static_cast<std::int64_t>(roll(static_cast<std::uint64_t>(2 * half_width + 1))) - half_width;
  const std::int64_t skew = side == Side::Buy ? -10 : 10;
  return {side, price_of(mid + offset + skew), static_cast<std::uint32_t>(1 + roll(100))};
}

// First a background of resting orders at least 200 ticks from the mid on both sides. Then
// rounds: 10-100 levels next to the mid on one side, 1-3 orders each, then one order from the
// other side for exactly their total, limited at the farthest level, which takes them all.
FlowOrder OrderFlow::sweeps() {
  const std::uint64_t background = std::min<std::uint64_t>(total_ / 10, 20'000);
  if (made_ < background) {
    const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
    const std::int64_t distance = kSweepsBackgroundGap + static_cast<std::int64_t>(roll(20'000));
    return {side, price_of(side == Side::Buy ? mid_ - distance : mid_ + distance),
            static_cast<std::uint32_t>(1 + roll(10))};
  }
  if (round_.empty()) {
    const Side resting = sweep_buys_ ? Side::Sell : Side::Buy;
    const std::int64_t direction = resting == Side::Sell ? 1 : -1;
    const auto levels = static_cast<std::int64_t>(10 + roll(91));
    std::uint32_t total = 0;
    std::vector<FlowOrder> refill;
    for (std::int64_t level = 1; level <= levels; ++level) {
      for (std::uint64_t k = 1 + roll(3); k > 0; --k) {
        const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
        refill.push_back({resting, price_of(mid_ + direction * level), quantity});
        total += quantity;
      }
    }
    const Side taker = sweep_buys_ ? Side::Buy : Side::Sell;
    round_.push_back({taker, price_of(mid_ + direction * levels), total});
    round_.insert(round_.end(), refill.rbegin(), refill.rend());
    sweep_buys_ = !sweep_buys_;
  }
  const FlowOrder order = round_.back();
  round_.pop_back();
  return order;
}

// First a background of deep levels on both sides, one order each at every tick from the mid
// plus the quoted levels (1000, or a twentieth of the flow) outward, so that the leaves beside the
// quoted range are full. Then rounds on alternate sides: that many levels quoted from the best
// price outward, each a level below the one before and above the background, then one order that
// takes them all.
FlowOrder OrderFlow::requote() {
  const auto requote_levels = static_cast<std::int64_t>(std::min<std::uint64_t>(total_ / 20, 1000));
  const std::uint64_t background = std::min<std::uint64_t>(total_ / 5, 200'000);
  if (made_ < background) {
    const Side side = made_ % 2 == 0 ? Side::Buy : Side::Sell;
    const auto distance = requote_levels + 1 + static_cast<std::int64_t>(made_ / 2);
    return {side, price_of(side == Side::Buy ? mid_ - distance : mid_ + distance),
            static_cast<std::uint32_t>(1 + roll(10))};
  }
  if (round_.empty()) {
    const Side resting = sweep_buys_ ? Side::Sell : Side::Buy;
    const std::int64_t direction = resting == Side::Sell ? 1 : -1;
    std::uint32_t total = 0;
    const Side taker = sweep_buys_ ? Side::Buy : Side::Sell;
    std::vector<FlowOrder> quotes;
    for (std::int64_t level = 1; level <= requote_levels; ++level) {
      const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
      quotes.push_back({resting, price_of(mid_ + direction * level), quantity});
      total += quantity;
    }
    round_.push_back({taker, price_of(mid_ + direction * requote_levels), total});
    round_.insert(round_.end(), quotes.rbegin(), quotes.rend());
    sweep_buys_ = !sweep_buys_;
  }
  const FlowOrder order = round_.back();
  round_.pop_back();
  return order;
}

// Rounds: 20000 bids (or a tenth of the flow) at random prices up to kScatteredRange
// ticks below the mid (so levels of one or a few orders, their storage scattered), then one sell
// that takes the best 90% of the resting levels, limited at the price of the best level it leaves
// out. The sweeps stop at that level's price, so no sell rests and the bids left grow a little
// every round.
FlowOrder OrderFlow::scattered_sweep() {
  const std::uint64_t round_orders = std::min<std::uint64_t>(total_ / 10, 20'000);
  if (made_ % (round_orders + 1) != round_orders) {
    const std::int64_t ticks = mid_ - 1 - static_cast<std::int64_t>(roll(kScatteredRange));
    const auto quantity = static_cast<std::uint32_t>(1 + roll(10));
    bids_[ticks] += quantity;
    return {Side::Buy, price_of(ticks), quantity};
  }
  const std::size_t swept = bids_.size() - bids_.size() / 10;
  auto kept_end = bids_.end();
  std::advance(kept_end, -static_cast<std::ptrdiff_t>(swept));
  std::uint64_t total = 0;
  for (auto level = kept_end; level != bids_.end(); ++level)
    total += level->second;
  const std::int64_t limit =
      kept_end == bids_.begin() ? mid_ - 1 - kScatteredRange : std::prev(kept_end)->first + 1;
  bids_.erase(kept_end, bids_.end());
  return {Side::Sell, price_of(limit), static_cast<std::uint32_t>(total)};
}

// Books that each hold at most `shape.cap` resting orders, the book of each order uniform at
// random. An order takes one side of its book whole when the book is at the cap, and at odds of 1
// in `shape.taker_odds` when it holds anything: the side with more orders, by an order of the
// other side for exactly that side's quantity limited at its farthest price, so that nothing of
// it rests. Otherwise the order rests, a bid or an ask 1 to `shape.spread` ticks from the book's
// mid, so it never crosses.
FlowOrder OrderFlow::capped(const CappedBooks& shape) {
  const auto index = static_cast<std::uint16_t>(roll(books_.size()));
  BookState& book = books_[index];
  const std::uint32_t resting = book.bid_orders + book.ask_orders;
  if (resting < shape.cap && (resting == 0 || roll(shape.taker_odds) != 0)) {
    const Side side = roll(2) == 0 ? Side::Buy : Side::Sell;
    const auto distance =
        1 + static_cast<std::int64_t>(roll(static_cast<std::uint64_t>(shape.spread)));
    const auto quantity = static_cast<std::uint32_t>(1 + roll(100));
    if (side == Side::Buy) {
      ++book.bid_orders;
      book.bid_quantity += quantity;
    } else {
      ++book.ask_orders;
      book.ask_quantity += quantity;
    }
    const std::int64_t ticks = side == Side::Buy ? book.mid - distance : book.mid + distance;
    return {side, price_of(ticks), quantity, index};
  }
  if (book.bid_orders >= book.ask_orders) {
    const auto quantity = static_cast<std::uint32_t>(book.bid_quantity);
    book.bid_orders = 0;
    book.bid_quantity = 0;
    return {Side::Sell, price_of(book.mid - shape.spread), quantity, index};
  }
  const auto quantity = static_cast<std::uint32_t>(book.ask_quantity);
  book.ask_orders = 0;
  book.ask_quantity = 0;
  return {Side::Buy, price_of(book.mid + shape.spread), quantity, index};
}

// The book of rank r draws a share of the orders proportional to 1 / (r + 1); ranks are spread
// over the books' indexes. Each order is the near-mid flow's around its book's own mid, which
// wanders: before one in 16 of the book's orders, at random, it moves a tick down, up or not.
FlowOrder OrderFlow::popular() {
  const double draw = static_cast<double>(rng_() >> 11) * 0x1.0p-53;  // uniform in [0, 1)
  const auto rank =
      static_cast<std::uint64_t>(std::ranges::upper_bound(popularity_, draw) - popularity_.begin());
  const auto index = static_cast<std::uint16_t>(std::min<std::uint64_t>(rank, books_.size() - 1) *
                                                kPopularStride % books_.size());
  BookState& book = books_[index];
  if (roll(16) == 0) book.mid += static_cast<std::int64_t>(roll(3)) - 1;
  FlowOrder order = near_mid(book.mid, 50);
  order.book = index;
  return order;
}

// Orders go to the listed books uniformly at random, each the near-mid flow's, 20 ticks either
// side of the book's mid. A book that has had its 10-50 orders is delisted when next drawn, and a
// new instrument, at a new random mid, is listed in its place for that order.
FlowOrder OrderFlow::listings() {
  const auto index = static_cast<std::uint16_t>(roll(books_.size()));
  BookState& book = books_[index];
  const bool relist = book.orders_left == 0;
  if (relist) {
    book.mid = 10'000 + static_cast<std::int64_t>(roll(90'000));
    book.orders_left = static_cast<std::uint32_t>(10 + roll(41));
  }
  --book.orders_left;
  FlowOrder order = near_mid(book.mid, 20);
  order.book = index;
  order.relist = relist;
  return order;
}

}  // namespace orvane::flows
