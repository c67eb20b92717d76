// Drives the order book and the reference model with the same submissions decoded from the fuzz
// input and stops at the first disagreement, broken invariant or lost quantity.
//
// Input: one byte choosing the mid price, then per submission a control byte (bit 0 the side,
// bits 1-3 how the price is given, bits 4-6 how the quantity is given) followed by the bytes
// that price and quantity need. Decoding never fails; a short tail just ends the run.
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

#include "differential_book.hpp"
#include "edge_case_prices.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(report_submissions);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in({data, size});
  const double mid = kMids[in.take<std::uint8_t>() % std::size(kMids)];
  DifferentialBook both("FUZZ");
  std::size_t step = 0;
  while (!in.empty()) {
    const auto control = in.take<std::uint8_t>();
    const Side side = (control & 1U) == 0 ? Side::Buy : Side::Sell;
    const double price = decode_price(in, (control >> 1U) & 7U, mid);
    const std::uint32_t quantity = decode_quantity(in, (control >> 4U) & 7U);
    ++submissions;
    if (std::string why = both.submit(side, price, quantity); !why.empty()) fail(why);
    // The full comparison sorts the whole book: every time while it is small, then now and then.
    const std::size_t resting = both.book().total_bid_orders() + both.book().total_ask_orders();
    if (resting <= 64 || ++step % 16 == 0) {
      if (std::string why = both.compare_resting(); !why.empty()) fail(why);
    }
  }
  if (std::string why = both.compare_resting(); !why.empty()) fail(why);
  return 0;
}
