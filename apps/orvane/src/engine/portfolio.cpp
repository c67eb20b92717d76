/*
 * Checks a buy against the available margin, then charges its cost and adds the quantity to the
 * symbol's holding, which can be read back by symbol.
 */
#include "orvane/portfolio.hpp"

#include "orvane/base/checked.hpp"
#include "orvane/base/number_format.hpp"

namespace orvane {

std::expected<void, Error> Portfolio::apply_buy(std::string_view symbol, std::uint32_t quantity,
                                                double price) {
  const double cost = static_cast<double>(quantity) * price;
  // A cost equal to the margin passes: 10 at 5.0 against 50.0 leaves 0.
  if (cost > available_margin) {
    std::string message = "Insufficient margin! Required: ";
    base::append_shortest(message, cost);
    message += ", Available: ";
    base::append_shortest(message, available_margin);
    return std::unexpected(Error(std::move(message)));
  }
  // The holding's entry first: making it may run out of memory, and then nothing is charged.
  auto held = holdings.find(symbol);
  if (held == holdings.end()) held = holdings.emplace(std::string(symbol), 0U).first;
  available_margin -= cost;
  held->second = base::checked_add(held->second, quantity);
  return {};
}

std::uint32_t Portfolio::holding(std::string_view symbol) const {
  const auto held = holdings.find(symbol);
  // A symbol without an entry reads as 0, and asking adds none.
  return held == holdings.end() ? 0U : held->second;
}

}  // namespace orvane
