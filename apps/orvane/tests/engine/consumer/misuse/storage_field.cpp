// A book's storage is its own: replacing or moving it frees the nodes its ladders use.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  (void)book.storage;
}
