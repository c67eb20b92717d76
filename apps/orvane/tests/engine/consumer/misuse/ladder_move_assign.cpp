// Moving one book's ladder onto another's would leave two books sharing nodes.
#include <utility>

#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book, orvane::OrderBook& other) {
  other.bids = std::move(book.bids);
}
