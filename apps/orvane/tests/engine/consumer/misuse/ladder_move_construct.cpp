// A ladder moved out of its book would outlive the storage its nodes live in.
#include <utility>

#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  orvane::Ladder taken = std::move(book.bids);
}
