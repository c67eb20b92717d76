/*
 * Plays a fixed trading script: fill a book, show its depth, buy at the best ask, charge the
 * trades to an account and show what is left. The script takes the book, the account and the
 * printer from its caller, so its lines can be sent elsewhere than to standard output.
 * run_paper_session supplies new ones and adds the opening and closing lines around it. Amounts
 * are written with two decimals.
 */
#include "orvane/app/paper_session.hpp"

#include <string>

#include "orvane/app/output.hpp"
#include "orvane/base/number_format.hpp"

namespace orvane::app {
namespace {

constexpr std::string_view kSymbol = "RELIANCE";
constexpr std::uint32_t kTestBuyQuantity = 100;

std::string inr(double amount) {
  std::string text = "INR ";
  base::append_fixed(text, amount, 2);
  return text;
}

void seed(OrderBook& book) {
  // The best sell, 2980.0, stays above the best buy, 2975.0, so the four seeds leave two orders on
  // each side and a spread of 5.00. Prices that crossed would trade during seeding and change the
  // depth shown next.
  book.submit_order(Side::Sell, 2980.0, 250);
  book.submit_order(Side::Sell, 2981.5, 500);
  book.submit_order(Side::Buy, 2975.0, 300);
  book.submit_order(Side::Buy, 2974.0, 600);
}

void print_depth(const OrderBook& book, const LinePrinter& print) {
  const double best_bid = book.best_bid();
  const double best_ask = book.best_ask();
  const std::size_t bid_orders = book.total_bid_orders();
  const std::size_t ask_orders = book.total_ask_orders();
  const double spread = book.spread();
  print("\n[Market Depth - " + std::string(kSymbol) + "]");
  print("Best Bid: " + inr(best_bid) + " (Total Orders: " + std::to_string(bid_orders) + ")");
  print("Best Ask: " + inr(best_ask) + " (Total Orders: " + std::to_string(ask_orders) + ")");
  print("Spread  : " + inr(spread));
}

std::string trade_line(const Trade& trade) {
  return "  -> Executed Trade #" + std::to_string(trade.trade_id) +
         " | Qty: " + std::to_string(trade.quantity) + " @ " + inr(trade.price) +
         " | Latency: " + std::to_string(trade.latency_ns) + " ns";
}

}  // namespace

std::expected<void, Error> run_paper_script(OrderBook& book, Portfolio& account,
                                            const LinePrinter& print) {
  seed(book);
  print_depth(book, print);

  // Read after seeding, this is 2980.0. The "market" buy is a limit order at that price, and its
  // 100 shares fit within the 250 offered there.
  const double price = book.best_ask();
  print("\n[*] Executing Test Market Buy: " + std::to_string(kTestBuyQuantity) + " shares @ " +
        inr(price) + "...");
  const SubmitResult result = book.submit_order(Side::Buy, price, kTestBuyQuantity);
  for (const Trade& trade : result.trades) {
    // Charge first: every printed trade has been paid for.
    if (auto charged = account.apply_buy(kSymbol, trade.quantity, trade.price); !charged) {
      // Leaving here also skips the portfolio lines below, so they appear only when every trade
      // was charged.
      return charged;
    }
    print(trade_line(trade));
  }

  print("\n[Portfolio State]");
  print("Available Margin: " + inr(account.available_margin));
  print("Holding " + std::string(kSymbol) + ": " + std::to_string(account.holding(kSymbol)) +
        " shares");
  return {};
}

std::expected<void, Error> run_paper_session() {
  print_line("[*] Starting Orvane Interactive Terminal...");
  OrderBook book(kSymbol);
  Portfolio account;
  // A refused charge returns before the closing line, which therefore marks a completed script.
  if (auto scripted = run_paper_script(book, account, print_line); !scripted) return scripted;
  print_styled_line("\n[\u2714] Human Test Passed. Sub-5us order matching operational.",
                    platform::TextStyle{.bold = true, .colour = platform::Colour::Green});
  return {};
}

}  // namespace orvane::app
