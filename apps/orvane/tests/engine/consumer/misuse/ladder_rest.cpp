// Orders rest only through submit_order, which keeps ids, totals and storage together.
#include "orvane/detail/block_pool.hpp"
#include "orvane/order_book.hpp"

void misuse(orvane::OrderBook& book) {
  orvane::detail::BlockPool pool;
  book.bids.rest(100, orvane::RestingOrder{1, 1.0, 0, 1}, nullptr, pool);
}
