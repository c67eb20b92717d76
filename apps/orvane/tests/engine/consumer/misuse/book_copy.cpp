// A copy of a book would share its storage.
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  orvane::OrderBook copy = book;
}
