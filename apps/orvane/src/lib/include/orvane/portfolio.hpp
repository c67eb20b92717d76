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
/// the shares held per symbol. It has no sale, deposit or valuation.
struct Portfolio {
  double initial_capital = 1'000'000.0;   ///< what the account opened with; never changes
  double available_margin = 1'000'000.0;  ///< never increases
  std::map<std::string, std::uint32_t, std::less<>> holdings;  ///< shares per symbol

  /// A new account: 1000000.0 of capital and margin, no holdings.
  Portfolio() = default;

  /// Charges quantity x price. A cost above the available margin is refused with
  /// "Insufficient margin! Required: {cost}, Available: {margin}" and changes nothing; a cost
  /// equal to it is accepted. A holding above 4294967295 shares is a fatal error. When memory
  /// runs out it throws std::bad_alloc and changes nothing.
  std::expected<void, Error> apply_buy(std::string_view symbol, std::uint32_t quantity,
                                       double price);

  /// Shares held of `symbol`, 0 when none were bought.
  [[nodiscard]] std::uint32_t holding(std::string_view symbol) const;
};

}  // namespace orvane
