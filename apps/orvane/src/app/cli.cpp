/*
 * Turns the argument list into a Cli value, or ends the process with a screen. The command line is
 * described as data, the platform scanner matches the arguments against that description, and the
 * path of the match picks the command. The orders count travels apart from the match: the scan
 * stores it through a reference into a local variable of the parse.
 */
#include "orvane/app/cli.hpp"

#include <cstdlib>
#include <limits>

#include "orvane/app/output.hpp"
#include "orvane/platform/command_scan.hpp"
#include "orvane/platform/command_screen.hpp"
#include "orvane/platform/decimal_integer.hpp"

namespace orvane::app {
namespace {

// Help and version are output like any other, so losing them is fatal. A usage error goes to
// standard error, where a failed write changes nothing: the exit status still tells.
[[noreturn]] void end_with_screen(const platform::Screen& screen) {
  const std::string text = platform::rendered(screen);
  if (screen.stream == platform::StandardStream::Output) {
    print_text(text);
  } else {
    (void)platform::write_all(screen.stream, text);
  }
  std::exit(screen.exit_status);
}

}  // namespace

platform::CommandDefinition command_definition(std::uint32_t& orders) {
  using platform::CommandDefinition;
  using platform::OptionDefinition;
  return platform::with_automatic_entries(CommandDefinition{
      .name = "orvane",
      .about = "Orvane - Sub-5us Limit Order Book Zero-Cloud Trading Simulator & Backtester",
      .version = "1.0.0",
      .subcommands = {
          CommandDefinition{
              .name = "benchmark",
              .about = "Run institutional sub-microsecond limit order book benchmark",
              .options = {OptionDefinition{.short_name = 'o',
                                           .long_name = "orders",
                                           .value_name = "ORDERS",
                                           .default_value = "100000",
                                           .store = platform::store_into(orders, convert_orders)}},
          },
          CommandDefinition{
              .name = "paper-session",
              .about = "Launch interactive paper trading session with INR 10,00,000 virtual "
                       "capital",
          },
      }});
}

std::expected<std::uint32_t, std::string> convert_orders(std::string_view text) {
  // The range check comes before the cast, so the cast cannot drop bits: 4294967295 is accepted,
  // 4294967296 comes back as the parser's error.
  const auto value =
      platform::parse_decimal_in_range(text, 0, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::unexpected(value.error());
  return static_cast<std::uint32_t>(*value);
}

Cli Cli::parse(std::span<const std::string> arguments) {
  std::uint32_t orders = 0;
  // The definition stores into `orders`, so that variable has to outlive the scan. Its value is
  // read only after a match.
  const platform::CommandDefinition definition = command_definition(orders);
  const platform::ScanOutcome outcome = platform::scan_command_line(definition, arguments);
  // Every outcome but a match has a screen, and that screen ends the process.
  if (const std::optional<platform::Screen> screen = platform::screen_for(definition, outcome)) {
    end_with_screen(*screen);
  }
  const auto& path = std::get<platform::ScanMatch>(outcome).subcommand_path;
  // An absent command stays distinct from an explicit paper-session here; dispatch treats the two
  // alike.
  if (path.empty()) return Cli{.command = std::nullopt};
  if (path.front() == "benchmark") return Cli{.command = Benchmark{.orders = orders}};
  // Of the two subcommands declared above only paper-session is left. Another one added there
  // would also end up here unless it gets its own branch.
  return Cli{.command = PaperSession{}};
}

}  // namespace orvane::app
