// Drives the order book and the reference model with the same submissions decoded from the fuzz
// input and stops at the first disagreement, broken invariant or lost quantity.
//
// Input: one byte choosing the mid price, then records. A record is a control byte (bit 0 the
// side, bits 1-3 how the price is given, bits 4-6 how the quantity is given, bit 7 a run)
// followed by the bytes that price and quantity need. A run adds three bytes and places a run of
// orders of that side and quantity from that price: 1 + 8 x the first byte of them, each the gap
// in ticks (the second byte, signed, shifted left by the low four bits of the third) beyond the
// one before. So one record of a few bytes places a level's worth of orders (gap 0) or a
// ladder's worth of levels, next to each other or far apart, and short inputs reach deep books.
// Decoding never fails; a short tail just ends the input. Runs stop once the book holds
// kDeepestBook orders, and an input makes at most kMostSubmissions submissions: the model's
// time grows with the square of the book.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "support/book_checks.hpp"
#include "support/differential_book.hpp"
#include "support/edge_case_prices.hpp"

namespace {

using orvane::Side;
using orvane::test_support::DifferentialBook;

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool empty() const { return bytes_.empty(); }

  template <typename T>
  T take() {
    std::array<std::uint8_t, sizeof(T)> raw{};
    const std::size_t n = std::min(sizeof(T), bytes_.size());
    std::memcpy(raw.data(), bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return std::bit_cast<T>(raw);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

constexpr std::array kMids{1000.0, 2981.5, 24500.5, 0.05, 1.0e15, 1.8446744073709550e17,
                           0.0,    7.0e-3};

double decode_price(Input& in, unsigned kind, double mid) {
  switch (kind) {
    case 0:
    case 1:
    case 2:  // whole ticks near the mid
      return mid + static_cast<double>(in.take<std::int8_t>()) * 0.01;
    case 3:  // near the mid with a sub-tick part
      return mid + static_cast<double>(in.take<std::int16_t>()) * 0.0001;
    case 4:  // on a half tick near the mid
      return mid + static_cast<double>(in.take<std::int8_t>()) * 0.01 + 0.005;
    case 5:
      return in.take<double>();
    case 6:
      return orvane::test_support::kEdgeCasePrices[in.take<std::uint8_t>() %
                                                   std::size(
                                                       orvane::test_support::kEdgeCasePrices)];
    default:  // anywhere on a wide tick grid
      return static_cast<double>(in.take<std::uint32_t>()) * 0.01;
  }
}

std::uint32_t decode_quantity(Input& in, unsigned kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return 1U + in.take<std::uint8_t>() % 16U;
    case 3:
      return in.take<std::uint16_t>();
    case 4:
      return 0;
    case 5:
      return std::numeric_limits<std::uint32_t>::max();
    default:
      return in.take<std::uint32_t>();
  }
}

constexpr std::size_t kDeepestBook = 3'000;
constexpr std::size_t kMostSubmissions = 10'000;

struct Run {
  std::size_t orders = 1;
  double gap = 0.0;  // INR between neighbouring orders
};

Run decode_run(Input& in) {
  const auto count = in.take<std::uint8_t>();
  const auto gap = in.take<std::int8_t>();
  const auto scale = static_cast<unsigned>(in.take<std::uint8_t>() & 15U);
  const std::int64_t gap_ticks = std::int64_t{gap} * (std::int64_t{1} << scale);
  return {1U + std::size_t{count} * 8U, static_cast<double>(gap_ticks) * 0.01};
}

std::uint64_t submissions = 0;

void report_submissions() {
  std::fprintf(stderr, "engine_fuzzer: %llu submissions checked\n",
               static_cast<unsigned long long>(submissions));
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "engine and reference disagree after %llu submissions:\n%s",
               static_cast<unsigned long long>(submissions), why.c_str());
  std::abort();
}

// The bound on the memory that the book's storage keeps for the orders and levels it holds,
// checked with the other checks of the book at rest: "" while it holds.
std::string storage_bound_violation(const orvane::OrderBook& book) {
  const std::size_t levels = book.bids.level_count() + book.asks.level_count();
  const std::size_t orders = book.total_bid_orders() + book.total_ask_orders();
  const std::size_t bound = orvane::test_support::storage_bound_bytes(book);
  if (book.storage_bytes() <= bound) return {};
  return "storage holds " + std::to_string(book.storage_bytes()) + " bytes for " +
         std::to_string(levels) + " levels and " + std::to_string(orders) +
         " orders, over its bound of " + std::to_string(bound) + "\n";
}

// The checks of the book at rest: every resting order against the model, the ladders' structure
// and the storage bound.
void check_at_rest(const DifferentialBook& both) {
  if (std::string why = both.compare_resting(); !why.empty()) fail(why);
  if (std::string why = orvane::test_support::ladder_structure_violation(both.book()); !why.empty())
    fail("the ladders' structure: " + why + "\n");
  if (std::string why = storage_bound_violation(both.book()); !why.empty()) fail(why);
}

std::size_t resting_orders(const DifferentialBook& both) {
  return both.book().total_bid_orders() + both.book().total_ask_orders();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(report_submissions);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in({data, size});
  const double mid = kMids[in.take<std::uint8_t>() % std::size(kMids)];
  DifferentialBook both("FUZZ");
  std::size_t made = 0;
  std::size_t records = 0;
  while (!in.empty() && made < kMostSubmissions) {
    const auto control = in.take<std::uint8_t>();
    const Side side = (control & 1U) == 0 ? Side::Buy : Side::Sell;
    const double price = decode_price(in, (control >> 1U) & 7U, mid);
    const std::uint32_t quantity = decode_quantity(in, (control >> 4U) & 7U);
    const Run run = (control & 0x80U) != 0 ? decode_run(in) : Run{};
    for (std::size_t i = 0; i < run.orders && made < kMostSubmissions; ++i) {
      if (i > 0 && resting_orders(both) >= kDeepestBook) break;
      ++submissions;
      ++made;
      const double order_price = price + static_cast<double>(i) * run.gap;
      // Each check of the book at rest walks the whole book: a run has one, after its orders.
      const std::string why = run.orders == 1
                                  ? both.submit(side, order_price, quantity)
                                  : both.submit_checking_result(side, order_price, quantity);
      if (!why.empty()) fail(why);
    }
    if (run.orders > 1) {
      if (std::string why = both.compare_depth(); !why.empty()) fail(why);
    }
    // The full comparison sorts the whole book: after every record while it is small, then now
    // and then.
    if (resting_orders(both) <= 64 || ++records % 16 == 0) check_at_rest(both);
  }
  check_at_rest(both);
  return 0;
}
