#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "orvane/error.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"

namespace orvane::app {

/// Writes one plain line of the session's transcript.
using LinePrinter = std::function<void(std::string_view)>;

/// The scripted part of the session on the given book and account: seeds the four orders,
/// prints the depth, sends the test market buy at the best ask, charges and prints each trade,
/// and prints the account. Stops at the first refused charge and returns that error unchanged;
/// the lines printed up to then stay printed.
std::expected<void, Error> run_paper_script(OrderBook& book, Portfolio& account,
                                            const LinePrinter& print);

/// The paper-trading session on a fresh "RELIANCE" book and account, printed to standard output,
/// ending with the styled closing line.
std::expected<void, Error> run_paper_session();

}  // namespace orvane::app
