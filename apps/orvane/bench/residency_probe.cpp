// Compares what a book's storage says it holds (storage_bytes()) with what the kernel says the
// process holds (RssAnon), for shapes of book that stress how pages are populated, given back and
// collapsed into huge pages, then watches the figures while the book sits idle, as khugepaged
// scans it.
//
//   orvane_residency_probe CASE [--idle SECONDS] [--no-huge-pages]
//
// CASE is one of:
//   emptied     180000 ask levels of 2 orders at scattered prices, all taken by one buy
//   thinned     the same, then the best 15/16 of the levels taken by one buy
//   one-tick    30000 ask levels of one order, one tick apart
//   many-small  20000 books of 5 orders each
//
// Prints one line after the book is built and one per second while idle: the seconds idle,
// storage_bytes() over all books, RssAnon less RssAnon before the books, and the mapped bytes.
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/internal/storage_access.hpp"
#include "orvane/order_book.hpp"

namespace {

using orvane::OrderBook;
using orvane::Side;

long rss_anon_kib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "RssAnon:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// Prices of `levels` distinct levels, shuffled.
std::vector<double> scattered_prices(std::size_t levels) {
  std::vector<double> prices;
  prices.reserve(levels);
  for (std::size_t n = 0; n < levels; ++n)
    prices.push_back(1000.0 + static_cast<double>(n * 7) * 0.01);
  std::shuffle(prices.begin(), prices.end(), std::mt19937_64(42));
  return prices;
}

void build(std::string_view name, std::vector<OrderBook>& books) {
  if (name == "many-small") {
    books.reserve(20'000);
    for (std::size_t n = 0; n < 20'000; ++n) {
      std::string symbol = "S";  // not "S" + ...: GCC 12 warns falsely (-Wrestrict) on that
      symbol += std::to_string(n);
      OrderBook& book = books.emplace_back(symbol);
      for (int k = 0; k < 5; ++k)
        book.submit_order(k % 2 == 0 ? Side::Buy : Side::Sell, k % 2 == 0 ? 99.0 - k : 101.0 + k,
                          10);
    }
    return;
  }
  OrderBook& book = books.emplace_back("PROBE");
  if (name == "one-tick") {
    for (std::size_t n = 0; n < 30'000; ++n)
      book.submit_order(Side::Sell, 1000.0 + static_cast<double>(n) * 0.01, 1);
    return;
  }
  const std::vector<double> prices = scattered_prices(180'000);
  for (const double price : prices) {
    book.submit_order(Side::Sell, price, 1);
    book.submit_order(Side::Sell, price, 1);
  }
  if (name == "emptied") {
    book.submit_order(Side::Buy, 1e9, 2 * 180'000);
    return;
  }
  // thinned: the best 15/16 of the levels taken by one buy. The levels were rested in shuffled
  // order, so the sixteenth left is scattered over the storage.
  constexpr std::size_t kTaken = 180'000 / 16 * 15;
  book.submit_order(Side::Buy, 1000.0 + static_cast<double>((kTaken - 1) * 7) * 0.01, 2 * kTaken);
}

std::size_t storage(const std::vector<OrderBook>& books) {
  std::size_t bytes = 0;
  for (const OrderBook& book : books)
    bytes += book.storage_bytes();
  return bytes;
}

std::size_t mapped(const std::vector<OrderBook>& books) {
  std::size_t bytes = 0;
  for (const OrderBook& book : books)
    bytes += orvane::internal::StorageAccess::storage(book).mapped_bytes();
  return bytes;
}

void report(long idle, const std::vector<OrderBook>& books, long rss_before) {
  std::printf("idle_s=%ld storage_kib=%zu rss_anon_kib=%ld mapped_kib=%zu\n", idle,
              storage(books) / 1024, rss_anon_kib() - rss_before, mapped(books) / 1024);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: orvane_residency_probe emptied|thinned|one-tick|many-small "
                 "[--idle SECONDS] [--no-huge-pages]\n");
    return 2;
  }
  long idle = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      idle = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--no-huge-pages") == 0) {
      if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 1;
    } else {
      return 2;
    }
  }
  std::vector<OrderBook> books;
  const long rss_before = rss_anon_kib();
  build(argv[1], books);
  report(0, books, rss_before);
  for (long second = 1; second <= idle; ++second) {
    ::sleep(1);
    if (second % 5 == 0 || second == idle) report(second, books, rss_before);
  }
  return 0;
}
