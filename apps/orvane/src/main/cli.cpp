/*
 * Turns the program's arguments into a Cli value that holds the chosen command. The definition
 * built here drives the platform scanner, and parse maps its match to a command. For help, version
 * and usage errors, parse prints a screen and ends the process, so its callers see only valid
 * commands.
 */
#include "cli.hpp"

#include <cstdlib>
#include <limits>

#include "output.hpp"
#include "platform/command_line.hpp"
#include "platform/decimal_integer.hpp"

namespace orvane {
namespace {

// Shared by the definition and the lookup in parse, which must use the same id to find the value.
constexpr std::string_view orders_id = "orders";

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

// The default is text, so that it can go through convert_orders like a typed value.
platform::CommandDefinition command_definition() {
  const platform::OptionDefinition orders{
      .id = std::string(orders_id),
      .short_name = 'o',
      .long_name = "orders",
      .value_name = "ORDERS",
      .help = {},
      .default_value = "100000",
      .convert = convert_orders,
  };
  return platform::CommandDefinition{
      .name = "orvane",
      .about = "Orvane - Sub-5us Limit Order Book Zero-Cloud Trading Simulator & Backtester",
      .version = "1.0.0",
      .options = {},
      .positionals = {},
      .subcommands =
          {
              platform::CommandDefinition{
                  .name = "benchmark",
                  .about = "Run institutional sub-microsecond limit order book benchmark",
                  .version = {},
                  .options = {orders},
                  .positionals = {},
                  .subcommands = {},
              },
              platform::CommandDefinition{
                  .name = "paper-session",
                  .about = "Launch interactive paper trading session with INR 10,00,000 virtual "
                           "capital",
                  .version = {},
                  .options = {},
                  .positionals = {},
                  .subcommands = {},
              },
          },
  };
}

// Accepts 0 to 4294967295, so the narrowing cast loses nothing. The stored type must stay
// std::uint32_t, because parse casts the std::any to exactly that type.
std::expected<std::any, std::string> convert_orders(std::string_view text) {
  const auto value =
      platform::parse_decimal_in_range(text, 0, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::unexpected(value.error());
  return std::any(static_cast<std::uint32_t>(*value));
}

Cli Cli::parse(std::span<const std::string> arguments) {
  const platform::CommandDefinition definition = command_definition();
  const platform::ScanOutcome outcome = platform::scan_command_line(definition, arguments);
  const auto* match = std::get_if<platform::ScanMatch>(&outcome);
  // Does not return, so match is not null below.
  if (match == nullptr) end_with_screen(platform::screen_for(definition, outcome).value());
  if (match->subcommand_path.empty()) return Cli{.command = std::nullopt};
  if (match->subcommand_path.front() == "benchmark") {
    // Dereferenced without a check, relying on the option's default when the user gives no value.
    const std::any* orders = match->find(orders_id);
    return Cli{.command = Benchmark{.orders = std::any_cast<std::uint32_t>(*orders)}};
  }
  // Whatever is not benchmark ends up here, so a new subcommand needs its own branch above.
  return Cli{.command = PaperSession{}};
}

}  // namespace orvane
