#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "orvane/error.hpp"

namespace orvane {

/// A virtual margin account in INR: pays for purchases out of its available margin and counts
/// the shares held per symbol. It has no sale, deposit or valuation. Used from one thread at a
/// time; reads may run together while nothing buys. Reads no clock.
struct Portfolio {
  double initial_capital = 1'000'000.0;   ///< what the account opened with; never changes
  double available_margin = 1'000'000.0;  ///< never increases
  std::map<std::string, std::uint32_t, std::less<>> holdings;  ///< shares per symbol

  /// A new account: 1000000.0 of capital and margin, no holdings.
  Portfolio() = default;

  /// Charges quantity x price. A cost above the available margin is refused with
  /// "Insufficient margin! Required: {cost}, Available: {margin}" and changes nothing; a cost
  /// equal to it is accepted. A holding above 4294967295 shares is a fatal error. When memory
  /// runs out it throws std::bad_alloc and changes nothing. O(log symbols held); allocates the
  /// holding of a symbol bought for the first time, and a refusal's message (and its stack trace
  /// when ORVANE_BACKTRACE asks for one).
  std::expected<void, Error> apply_buy(std::string_view symbol, std::uint32_t quantity,
                                       double price);

  /// Shares held of `symbol`, 0 when none were bought. O(log symbols held); allocates nothing.
  [[nodiscard]] std::uint32_t holding(std::string_view symbol) const;
};

}  // namespace orvane
