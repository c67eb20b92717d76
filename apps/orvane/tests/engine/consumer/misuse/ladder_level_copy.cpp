// A copy of a ladder level would share its blocks with the book's.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  orvane::LadderLevel copy = *book.asks.by_priority().begin();
  (void)copy;
}
