// A copy of a level would share its blocks with the book's.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  const orvane::LadderLevel& level = *book.asks.by_priority().begin();
  orvane::PriceLevel copy = level.orders;
  (void)copy;
}
