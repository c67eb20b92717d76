// Builds a book, rests two asks, sends a buy that crosses both, charges the fills to a margin
// account and prints the trades.
#include <cstdlib>
#include <iostream>

#include "orvane/base/number_format.hpp"
#include "orvane/order_book.hpp"
#include "orvane/portfolio.hpp"

int main() {
  orvane::OrderBook book("RELIANCE");
  book.submit_order(orvane::Side::Sell, 2980.0, 250);
  book.submit_order(orvane::Side::Sell, 2981.5, 500);
  book.submit_order(orvane::Side::Buy, 2975.0, 300);

  // Crosses both asks, best price first: 250 at 2980.00, then 50 at 2981.50. Each fill is at the
  // resting order's price.
  const orvane::SubmitResult result = book.submit_order(orvane::Side::Buy, 2981.5, 300);

  orvane::Portfolio account;
  for (const orvane::Trade& trade : result.trades) {
    if (auto charged = account.apply_buy(book.symbol, trade.quantity, trade.price); !charged) {
      std::cerr << "refused: " << charged.error().message << '\n';
      return EXIT_FAILURE;
    }
    std::cout << "trade #" << trade.trade_id << ": buy order " << trade.buy_order_id << " took "
              << trade.quantity << " from sell order " << trade.sell_order_id << " @ INR "
              << orvane::base::format_fixed(trade.price, 2) << '\n';
  }

  std::cout << "order " << result.order.id << " open quantity: " << result.order.quantity << '\n'
            << "best bid " << orvane::base::format_fixed(book.best_bid(), 2) << ", best ask "
            << orvane::base::format_fixed(book.best_ask(), 2) << ", spread "
            << orvane::base::format_fixed(book.spread(), 2) << '\n'
            << "margin left: INR " << orvane::base::format_fixed(account.available_margin, 2)
            << ", " << account.holding(book.symbol) << " shares held\n";
  return EXIT_SUCCESS;
}
