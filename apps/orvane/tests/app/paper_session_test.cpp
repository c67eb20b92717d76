/*
 * Runs the paper-trading script inside the test process against an order book and an account that
 * each test prepares, and collects what it prints in a Transcript. The script adds its own orders
 * to the book it is given, so orders submitted beforehand change the depth, the trades and the
 * charges it reports. The tests then check the collected lines together with the account's margin
 * and holding, or the error handed back.
 */
#include "orvane/app/paper_session.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/golden_file.hpp"

namespace orvane::app {
namespace {

struct Transcript {
  std::vector<std::string> lines;
  // The printer keeps a pointer to this Transcript, which must therefore stay in place and outlive
  // it. Each line is copied, since the view need not stay valid after the call.
  LinePrinter printer() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

std::string mask_latency(const std::string& line) {
  static const std::regex latency("Latency: [0-9]+ ns");
  return std::regex_replace(line, latency, "Latency: N ns");
}

// What the script prints of the session's transcript (golden/paper-session.txt): all but the
// session's opening line, and its closing line with the blank line before it.
std::string scripted_part_of_the_transcript() {
  const std::string transcript = test_support::golden_file("paper-session.txt");
  const std::size_t first_line_end = transcript.find('\n') + 1;
  // The search starts before the final line break, so it finds the one that ends the blank line.
  // For "A\nB\n\nC\n" the first line ends at 2, the last starts at 5, and the result is the 5 - 1
  // - 2 = 2 characters "B\n".
  const std::size_t last_line_start = transcript.rfind('\n', transcript.size() - 2) + 1;
  return transcript.substr(first_line_end, last_line_start - 1 - first_line_end);
}

TEST(PaperScript, PrintsDepthTradesAndAccount) {
  OrderBook book("RELIANCE");
  Portfolio account;
  Transcript out;
  ASSERT_TRUE(run_paper_script(book, account, out.printer()).has_value());
  std::string printed;
  for (const std::string& line : out.lines)
    printed += mask_latency(line) + "\n";
  EXPECT_EQ(printed, scripted_part_of_the_transcript());
}

TEST(PaperScript, SeveralTradesAreEachChargedAndPrinted) {
  OrderBook book("RELIANCE");
  book.submit_order(Side::Sell, 2980.0, 40);  // ahead of the seeded ask at the same price
  Portfolio account;
  Transcript out;
  ASSERT_TRUE(run_paper_script(book, account, out.printer()).has_value());
  // Entries count calls of the printer, not screen lines: one that starts with a line break fills
  // two. The check also guards the indexing below.
  ASSERT_EQ(out.lines.size(), 10U);
  EXPECT_EQ(out.lines[1], "Best Bid: INR 2975.00 (Total Orders: 2)");
  EXPECT_EQ(out.lines[2], "Best Ask: INR 2980.00 (Total Orders: 3)");
  EXPECT_EQ(mask_latency(out.lines[5]),
            "  -> Executed Trade #1 | Qty: 40 @ INR 2980.00 | Latency: N ns");
  EXPECT_EQ(mask_latency(out.lines[6]),
            "  -> Executed Trade #2 | Qty: 60 @ INR 2980.00 | Latency: N ns");
  // The two trades cost 119200 and 178800, together 298000 of the initial 1000000.
  EXPECT_EQ(out.lines[8], "Available Margin: INR 702000.00");
}

TEST(PaperScript, RefusedChargeStopsBeforeItsLineAndHandsTheErrorUp) {
  OrderBook book("RELIANCE");
  book.submit_order(Side::Sell, 2980.0, 40);
  Portfolio account;
  account.available_margin = 200000.0;  // pays for 40 shares (119200), not the next 60 (178800)
  Transcript out;
  const auto result = run_paper_script(book, account, out.printer());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "Insufficient margin! Required: 178800, Available: 80800");
  ASSERT_EQ(out.lines.size(), 6U);  // depth block, test-buy line, the one paid trade
  EXPECT_EQ(mask_latency(out.lines.back()),
            "  -> Executed Trade #1 | Qty: 40 @ INR 2980.00 | Latency: N ns");
  // The refusal does not undo the trade already paid for.
  EXPECT_EQ(account.holding("RELIANCE"), 40U);
}

TEST(PaperScript, NoTradeLeavesTheAccountUntouched) {
  OrderBook book("RELIANCE");
  book.submit_order(Side::Buy, 2990.0, 1000);  // takes both seeded asks as they arrive
  Portfolio account;
  Transcript out;
  ASSERT_TRUE(run_paper_script(book, account, out.printer()).has_value());
  EXPECT_EQ(out.lines[2], "Best Ask: INR 0.00 (Total Orders: 0)");
  EXPECT_EQ(out.lines[4], "\n[*] Executing Test Market Buy: 100 shares @ INR 0.00...");
  // The seeded asks did trade with the waiting buy order, but only trades of the script's own test
  // buy are charged.
  EXPECT_EQ(out.lines[6], "Available Margin: INR 1000000.00");
  EXPECT_EQ(out.lines[7], "Holding RELIANCE: 0 shares");
}

}  // namespace
}  // namespace orvane::app
