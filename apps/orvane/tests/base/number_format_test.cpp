#include "orvane/base/number_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvane::base {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberFormat, FixedRoundsTheExactDoubleTiesToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const auto cases = std::to_array<Case>({
      {2980.0, 2, "2980.00"},
      {2980.125, 2, "2980.12"},  // exact tie goes to the even digit
      {2980.375, 2, "2980.38"},
      {0.125, 2, "0.12"},
      {1.005, 2, "1.00"},  // the double is just below 1.005
      {702000.0, 2, "702000.00"},
      {-5.0, 2, "-5.00"},
      {0.6789, 3, "0.679"},
      {678.94, 1, "678.9"},
      {1e21, 2, "1000000000000000000000.00"},
      {std::nan(""), 2, "NaN"},
      {kInf, 3, "inf"},
      {-kInf, 1, "-inf"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.text);
  }
}

TEST(NumberFormat, ShortestRoundTripsWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const auto cases = std::to_array<Case>({
      {298000.0, "298000"},
      {8944.5, "8944.5"},
      {7 * 0.1, "0.7000000000000001"},
      {1001280.0, "1001280"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-1700.25, "-1700.25"},
      {0.0, "0"},
      {std::nan(""), "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_shortest(c.value), c.text);
  }
}

TEST(NumberFormat, ExtremeValuesFitTheBuffer) {
  const std::string largest = format_shortest(std::numeric_limits<double>::max());
  EXPECT_EQ(largest.size(), 309U);
  EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
  const std::string smallest = format_shortest(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(smallest.substr(0, 4), "0.00");
  EXPECT_EQ(smallest.back(), '5');
  // The longest form of all: a sign, then the smallest double's 324 decimals.
  EXPECT_EQ(format_shortest(-std::numeric_limits<double>::denorm_min()),
            "-0." + std::string(323, '0') + "5");
  EXPECT_EQ(format_fixed(-std::numeric_limits<double>::max(), 3).size(), 314U);
}

// A double is exact with 1074 decimals; past them every digit is a zero. No count of decimals
// may lose digits or write anything but them.
TEST(NumberFormat, FixedGivesEveryDecimalAskedFor) {
  struct Case {
    double value;
    int decimals;
    std::string text;
  };
  const std::vector<Case> cases{
      {1.5, 500, "1.5" + std::string(499, '0')},
      {1.5, 5000, "1.5" + std::string(4999, '0')},
      {1.5, 1075, "1.5" + std::string(1074, '0')},  // one zero past the exact decimals
      {-0.25, 411, "-0.25" + std::string(409, '0')},
      {2.5, 0, "2"},
      {2.5, -3, "2"},  // a negative count is taken as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.text);
  }

  // 2^-1074 is 0.000...0494065645841246544...5625, its last digit the 1074th decimal.
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::string leading = "0." + std::string(323, '0') + "494065645841246544";
  const std::string exact = format_fixed(tiny, 1074);
  EXPECT_EQ(exact.size(), 2U + 1074U);
  EXPECT_TRUE(exact.starts_with(leading)) << exact;
  EXPECT_TRUE(exact.ends_with("5625")) << exact;
  EXPECT_EQ(format_fixed(tiny, 1080), exact + "000000");
  // One decimal fewer drops a 5 after the even digit 2: an exact tie, which keeps the 2.
  EXPECT_EQ(format_fixed(tiny, 1073), exact.substr(0, exact.size() - 1));
  EXPECT_EQ(format_fixed(-std::numeric_limits<double>::max(), 1100).size(), 1U + 309U + 1U + 1100U);
}

TEST(NumberFormat, AppendsToWhatIsThere) {
  std::string text = "INR ";
  append_fixed(text, 1000000.0, 2);
  text += " / ";
  append_shortest(text, 2980.0);
  EXPECT_EQ(text, "INR 1000000.00 / 2980");
}

}  // namespace
}  // namespace orvane::base
