// Every flow of the flow suite, small, through the engine and through the plain yardstick engine:
// both must hand back the same orders and fills, read the same depth and leave the same book.
#include <gtest/gtest.h>

#include <string>

#include "flows/flow_run.hpp"

namespace orvane::flows {
namespace {

class FlowAgreement : public ::testing::TestWithParam<FlowKind> {};

TEST_P(FlowAgreement, EngineAndPlainEngineAgree) {
  for (const std::uint64_t orders : {997U, 20'000U}) {
    SCOPED_TRACE(orders);
    OrderBook book("FLOWS");
    PlainBook plain("FLOWS");
    const FlowOutcome ours = run_flow(book, GetParam(), orders, 1, true);
    const FlowOutcome theirs = run_flow(plain, GetParam(), orders, 1, true);
    if (GetParam() != FlowKind::WideResting) {
      EXPECT_GT(ours.trades, 0U);
    }
    EXPECT_EQ(ours.trades, theirs.trades);
    EXPECT_EQ(ours.results_digest, theirs.results_digest) << "orders or fills differ";
    EXPECT_EQ(ours.depth_digest, theirs.depth_digest) << "depth queries differ";
    EXPECT_EQ(ours.book_digest, theirs.book_digest) << "resting orders differ";
    EXPECT_EQ(book.total_bid_orders(), plain.total_bid_orders());
    EXPECT_EQ(book.total_ask_orders(), plain.total_ask_orders());
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, FlowAgreement, ::testing::ValuesIn(kAllFlows),
                         [](const ::testing::TestParamInfo<FlowKind>& param_info) {
                           std::string name(flow_name(param_info.param));
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace orvane::flows
