#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orvane/price.hpp"
#include "orvane/side.hpp"

namespace orvane::flows {

/// The yardstick: the same matching rules written the plain way, with standard containers and
/// nothing tuned. Ladders are maps of price ticks to vectors of orders, every order and trade
/// owns a std::string symbol, every submission returns a fresh vector of trades, and the clocks
/// are read as the engine reads them: monotonic at the start and per fill, the wall clock once.
/// Not part of the product. The tests' reference model (tests/support/reference_book.hpp) is a
/// second plain book because it answers another question: what the rules say, written to be
/// obviously right (one list, scanned in full), far too slow to be a yardstick.
class PlainBook {
 public:
  struct Order {
    std::string symbol;
    std::uint64_t id = 0;
    double price = 0.0;
    std::int64_t timestamp = 0;
    std::uint32_t quantity = 0;
    Side side = Side::Buy;
  };
  struct Trade {
    std::string symbol;
    std::uint64_t trade_id = 0;
    std::uint64_t buy_order_id = 0;
    std::uint64_t sell_order_id = 0;
    double price = 0.0;
    std::uint64_t latency_ns = 0;
    std::uint32_t quantity = 0;
  };
  struct Result {
    Order order;
    std::vector<Trade> trades;
  };
  using Level = std::vector<Order>;

  explicit PlainBook(std::string book_symbol) : symbol(std::move(book_symbol)) {}

  Result submit_order(Side side, double price, std::uint32_t quantity);

  [[nodiscard]] double best_bid() const;
  [[nodiscard]] double best_ask() const;
  [[nodiscard]] std::size_t total_bid_orders() const;
  [[nodiscard]] std::size_t total_ask_orders() const;
  [[nodiscard]] double spread() const { return best_ask() - best_bid(); }

  std::string symbol;
  std::map<Ticks, Level> bids;
  std::map<Ticks, Level> asks;
  std::uint64_t next_order_id = 1;
  std::uint64_t next_trade_id = 1;
};

}  // namespace orvane::flows
