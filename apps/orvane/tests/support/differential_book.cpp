/*
 * Checks an order book against a reference model by giving both the same submissions and writing
 * their differences as text. The engine goes first; record() then has compare_result() make the
 * model's submission with the engine's timestamp, and adds to the running quantity totals. The
 * depth checks and compare_resting() look at both books at rest and submit nothing. Each check
 * gathers its lines in a Findings, whose text stays empty while the two agree. Both sides must see
 * the same submissions in the same order, or ids and totals drift apart.
 */
#include "support/differential_book.hpp"

#include <bit>
#include <cstdint>
#include <sstream>

namespace orvane::test_support {
namespace {

// With plain `==`, NaN would differ from itself and 0.0 would equal -0.0; comparing the bits turns
// both around.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Collects the disagreements of one check, each prefixed by the call that caused them.
class Findings {
 public:
  // Seventeen significant digits tell any two different finite doubles apart, so a difference in
  // the last bit still shows: 1.005 prints as 1.0049999999999999.
  explicit Findings(std::string context) : context_(std::move(context)) { out_.precision(17); }

  // The model's value comes first in the arguments but second in the text; swapping the arguments
  // would blame the wrong side.
  template <typename Want, typename Got>
  void expect_equal(const char* what, const Want& want, const Got& got) {
    if (want == got) return;
    line() << what << ": engine " << got << ", model " << want << "\n";
  }

  std::ostream& line() {
    // The context is written only ahead of the first disagreement. Writing it earlier would make
    // the text non-empty, which callers read as a failure.
    if (out_.tellp() == 0) out_ << context_ << ":\n";
    return out_ << "  ";
  }

  [[nodiscard]] std::string text() const { return out_.str(); }

 private:
  std::string context_;
  std::ostringstream out_;
};

std::string describe_call(Side side, double price, std::uint32_t quantity) {
  std::ostringstream call;
  call.precision(17);
  call << (side == Side::Buy ? "Buy " : "Sell ") << quantity << " @ " << price;
  return call.str();
}

void compare_fill(Findings& findings, std::size_t index, const ReferenceFill& want,
                  const Trade& got) {
  const bool same = want.trade_id == got.trade_id && want.buy_order_id == got.buy_order_id &&
                    want.sell_order_id == got.sell_order_id && same_bits(want.price, got.price) &&
                    want.quantity == got.quantity;
  if (same) return;
  findings.line() << "fill " << index << ": engine #" << got.trade_id << " buy " << got.buy_order_id
                  << " sell " << got.sell_order_id << " " << got.quantity << " @ " << got.price
                  << ", model #" << want.trade_id << " buy " << want.buy_order_id << " sell "
                  << want.sell_order_id << " " << want.quantity << " @ " << want.price << "\n";
}

// Hands the model the submission that gave `got` and compares the two results. Returns the
// quantity traded.
std::uint64_t compare_result(Findings& findings, ReferenceBook& model, const Symbol& symbol,
                             Side side, double price, std::uint32_t quantity,
                             const SubmitResult& got) {
  // This call changes the model, so it must happen once per submission. Taking the engine's
  // timestamp instead of a clock reading lets compare_resting() compare timestamps exactly.
  const ReferenceBook::Result want = model.submit(side, price, quantity, got.order.timestamp);

  findings.expect_equal("order id", want.id, got.order.id);
  findings.expect_equal("open quantity", want.remaining, got.order.quantity);
  if (!same_bits(got.order.price, price)) findings.line() << "order price changed\n";
  if (got.order.side != side) findings.line() << "order side changed\n";
  findings.expect_equal("order symbol", symbol, got.order.symbol);

  findings.expect_equal("fill count", want.fills.size(), got.trades.size());
  std::uint64_t traded = 0;
  // The engine's fills lead the loop, and one beyond the model's last has no counterpart to
  // compare with. Fills that only the model made show up in the fill count above.
  for (std::size_t i = 0; i < got.trades.size(); ++i) {
    const Trade& trade = got.trades[i];
    if (i < want.fills.size()) compare_fill(findings, i, want.fills[i], trade);
    if (trade.symbol != symbol) findings.line() << "fill " << i << ": wrong symbol\n";
    // Latencies may repeat but not fall: 40, 40, 55 passes, while 40, 39 is reported.
    if (i > 0 && trade.latency_ns < got.trades[i - 1].latency_ns)
      findings.line() << "fill " << i << ": latency went backwards\n";
    traded += trade.quantity;
  }
  // Each unit is either filled or still open: 100 submitted with fills of 30 and 50 must leave 20.
  // `traded` is 64 bits wide, so the sum is not cut to the width of `quantity`.
  if (traded + got.order.quantity != quantity) {
    findings.line() << "quantity not conserved: filled " << traded << " + open "
                    << got.order.quantity << " != " << quantity << "\n";
  }
  return traded;
}

// These also reveal an id that the engine used up without returning it in a result.
void compare_counters(Findings& findings, const OrderBook& book, const ReferenceBook& model) {
  findings.expect_equal("next order id", model.next_order_id(), book.next_order_id);
  findings.expect_equal("next trade id", model.next_trade_id(), book.next_trade_id);
}

// The checks that need no more than the book at rest and the model.
void compare_depth_of(Findings& findings, const OrderBook& book, const ReferenceBook& model,
                      StorageCheck check) {
  compare_counters(findings, book, model);
  if (const std::string broken = book_violation(book, check); !broken.empty())
    findings.line() << "invariant broken: " << broken << "\n";
  findings.expect_equal("best bid", model.best_bid(), book.best_bid());
  findings.expect_equal("best ask", model.best_ask(), book.best_ask());
  // The expected spread is derived from the model's two best prices: a bid of 100 and an ask of
  // 103 give 3.
  findings.expect_equal("spread", model.best_ask() - model.best_bid(), book.spread());
  findings.expect_equal("bid orders", model.order_count(Side::Buy), book.total_bid_orders());
  findings.expect_equal("ask orders", model.order_count(Side::Sell), book.total_ask_orders());
}

}  // namespace

// The engine's call is an argument, so it finishes before the model hears of the submission. If it
// throws, the model and the totals stay as they were.
std::string DifferentialBook::submit(Side side, double price, std::uint32_t quantity) {
  return submit_to_model(side, price, quantity, book_.submit_order(side, price, quantity));
}

std::string DifferentialBook::submit_checking_result(Side side, double price,
                                                     std::uint32_t quantity) {
  return record(side, price, quantity, book_.submit_order(side, price, quantity), false);
}

std::string DifferentialBook::compare_depth() const {
  Findings findings("the book at rest");
  compare_depth_of(findings, book_, model_, storage_check_);
  return findings.text();
}

std::string DifferentialBook::submit_to_model(Side side, double price, std::uint32_t quantity,
                                              const SubmitResult& got) {
  return record(side, price, quantity, got, true);
}

std::string DifferentialBook::record(Side side, double price, std::uint32_t quantity,
                                     const SubmitResult& got, bool with_depth) {
  Findings findings(describe_call(side, price, quantity));
  const std::uint64_t traded =
      compare_result(findings, model_, book_.symbol, side, price, quantity, got);
  // The cached snapshot shows the model before this submission; keeping it would make the next
  // compare_resting() report false differences.
  model_snapshot_.reset();
  submitted_quantity_ += quantity;
  traded_quantity_ += traded;
  if (with_depth) {
    compare_depth_of(findings, book_, model_, storage_check_);
  } else {
    compare_counters(findings, book_, model_);
  }
  return findings.text();
}

std::string DifferentialBook::compare_resting() const {
  Findings findings("resting orders");
  const std::vector<RestingEntry> got = book_snapshot(book_);
  // Filled on the first call after a submission and reused until record() drops it; the member is
  // mutable because this method is const.
  if (!model_snapshot_) model_snapshot_ = model_.snapshot();
  const std::vector<RestingEntry>& want = *model_snapshot_;
  findings.expect_equal("resting order count", want.size(), got.size());
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    std::ostringstream engine;
    std::ostringstream model;
    PrintTo(got[i], &engine);
    PrintTo(want[i], &model);
    findings.line() << "entry " << i << ": engine " << engine.str() << ", model " << model.str()
                    << "\n";
    // One missing entry shifts all that follow, so only the first mismatch is reported.
    break;
  }

  std::uint64_t resting = 0;
  for (const RestingEntry& entry : got)
    resting += entry.order.quantity;
  // A fill takes its quantity from both the incoming and the resting order, hence the factor 2. A
  // resting 100 met by an incoming 30 makes 130 submitted, 30 traded and 70 resting: 70 + 2 x 30 =
  // 130. An order that rests in the engine without passing through record() breaks the sum.
  if (resting + 2 * traded_quantity_ != submitted_quantity_) {
    findings.line() << "quantity not conserved: resting " << resting << " + 2 x filled "
                    << traded_quantity_ << " != submitted " << submitted_quantity_ << "\n";
  }
  return findings.text();
}

}  // namespace orvane::test_support
