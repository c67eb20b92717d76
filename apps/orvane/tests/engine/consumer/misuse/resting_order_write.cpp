// A resting order changes only through submissions.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  book.asks.by_priority().begin()->orders.begin()->quantity = 0;
}
