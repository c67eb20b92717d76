// The ladders are read-only outside the book: no mutable walk.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  for (orvane::LadderLevel& level : book.bids.by_priority())
    (void)level;
}
