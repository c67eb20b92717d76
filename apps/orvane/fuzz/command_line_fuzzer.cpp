// Feeds arbitrary argument vectors to the command-line scanner and checks every outcome against
// what a user must see: a match maps to exactly one command, help and version go to standard
// output with status 0, and every usage error goes to standard error with status 2 in the shape
// "error: ..." ... "For more information, try '--help'.". Every word is also run through the
// `orders` conversion and compared with an independent reading of the accepted number form.
//
// Input: the words of the argument vector separated by NUL bytes, argv[0] first. An empty input
// is an empty argument vector.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvane/app/cli.hpp"
#include "orvane/platform/command_scan.hpp"
#include "orvane/platform/command_screen.hpp"

namespace {

using orvane::platform::HelpRequest;
using orvane::platform::ScanMatch;
using orvane::platform::ScanOutcome;
using orvane::platform::Screen;
using orvane::platform::StandardStream;
using orvane::platform::UsageError;
using orvane::platform::UsageErrorKind;
using orvane::platform::VersionRequest;

constexpr std::string_view kMoreInformation = "\n\nFor more information, try '--help'.\n";
constexpr std::string_view kRangeSuffix = " is not in 0..=4294967295";

std::vector<std::string> split_words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  if (size == 0) return words;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = all.find('\0', start);
    words.emplace_back(all.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return words;
}

std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
      out += escaped.data();
    }
  }
  return out;
}

std::vector<std::string> current_words;

[[noreturn]] void fail(std::string_view why, std::string_view detail = {}) {
  std::fprintf(stderr, "command line check failed: %.*s\n", static_cast<int>(why.size()),
               why.data());
  if (!detail.empty()) std::fprintf(stderr, "  detail: %s\n", printable(detail).c_str());
  for (const std::string& word : current_words)
    std::fprintf(stderr, "  word: \"%s\"\n", printable(word).c_str());
  std::abort();
}

// The accepted number form read independently: an optional sign, then ASCII digits only, as a
// signed 64-bit value, then the range of an unsigned 32-bit count.
std::expected<std::uint32_t, std::string> expected_orders(std::string_view text,
                                                          bool& reason_ambiguous) {
  reason_ambiguous = false;
  if (text.empty()) return std::unexpected("cannot parse integer from empty string");
  const bool negative = text.front() == '-';
  std::string_view digits = text;
  if (text.front() == '-' || text.front() == '+') digits.remove_prefix(1);
  bool all_digits = !digits.empty();
  for (const char c : digits)
    all_digits = all_digits && c >= '0' && c <= '9';

  // Magnitude against the signed 64-bit limits, saturating just above them.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  unsigned long long magnitude = 0;
  bool too_big = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') continue;
    const auto digit = static_cast<unsigned long long>(c - '0');
    if (magnitude > (limit - digit) / 10) too_big = true;
    if (!too_big) magnitude = magnitude * 10 + digit;
  }
  const char* overflow = negative ? "number too small to fit in target type"
                                  : "number too large to fit in target type";
  if (!all_digits) {
    // A stray character and an overflow in the same word: either report is fair.
    reason_ambiguous = too_big;
    return std::unexpected("invalid digit found in string");
  }
  if (too_big) return std::unexpected(overflow);
  if (negative && magnitude != 0)
    return std::unexpected("-" + std::to_string(magnitude) + std::string(kRangeSuffix));
  if (magnitude > 4294967295ULL)
    return std::unexpected(std::to_string(magnitude) + std::string(kRangeSuffix));
  return static_cast<std::uint32_t>(magnitude);
}

bool is_overflow_reason(std::string_view reason) {
  return reason == "number too small to fit in target type" ||
         reason == "number too large to fit in target type";
}

void check_conversion(std::string_view text) {
  bool ambiguous = false;
  const auto want = expected_orders(text, ambiguous);
  const auto got = orvane::app::convert_orders(text);
  if (want.has_value() != got.has_value()) fail("orders conversion accepts differently", text);
  if (want) {
    if (*got != *want) fail("orders conversion value", text);
  } else if (got.error() != want.error() && !(ambiguous && is_overflow_reason(got.error()))) {
    fail("orders conversion reason", std::string(text) + " -> " + got.error());
  }
}

// A conversion reason as the error screen may quote it.
bool is_conversion_reason(std::string_view reason) {
  if (reason == "cannot parse integer from empty string" ||
      reason == "invalid digit found in string" || is_overflow_reason(reason)) {
    return true;
  }
  if (!reason.ends_with(kRangeSuffix)) return false;
  std::string_view number = reason.substr(0, reason.size() - kRangeSuffix.size());
  if (number.starts_with('-')) number.remove_prefix(1);
  if (number.empty() || (number.size() > 1 && number.front() == '0')) return false;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string strip_escapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';'))
        ++j;
      if (j < text.size() && text[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void check_error_screen(const std::string& screen) {
  if (!screen.starts_with("error: ")) fail("error screen does not start with \"error: \"", screen);
  if (!screen.ends_with(kMoreInformation))
    fail("error screen does not end with the --help line", screen);
  const std::string_view message = std::string_view(screen).substr(7);
  static constexpr std::array<std::string_view, 2> kWholeMessages{
      "a value is required for '--orders <ORDERS>' but none was supplied",
      "the argument '--orders <ORDERS>' cannot be used multiple times",
  };
  for (const std::string_view whole : kWholeMessages) {
    if (message.starts_with(whole)) return;
  }
  // The words quoted in these come from the user and may contain anything. A value attached to
  // a flag ("--version=") is an unexpected value.
  if (message.starts_with("unrecognized subcommand '") ||
      message.starts_with("unexpected argument '") || message.starts_with("unexpected value '")) {
    return;
  }
  if (message.starts_with("invalid value '")) {
    // "invalid value '<typed>' for '--orders <ORDERS>': <reason>", then the rest of the screen.
    // The typed value (and the program name in a usage line) may contain anything, so accept
    // the message when any occurrence of the marker is followed by a known reason.
    const std::string_view marker = "' for '--orders <ORDERS>': ";
    for (std::size_t at = message.find(marker); at != std::string_view::npos;
         at = message.find(marker, at + 1)) {
      const std::string_view rest = message.substr(at + marker.size());
      if (is_conversion_reason(rest.substr(0, rest.find("\n\n")))) return;
    }
    fail("invalid value message without a known reason", screen);
  }
  fail("error screen with an unknown message", screen);
}

// A word after "--" is a value, never a subcommand: it is reported as an unexpected argument,
// with no suggestion, so the usage line follows the message. A suggestion never names the very
// word that was not recognised.
void check_usage_error(const UsageError& error, const std::vector<std::string>& words,
                       const std::string& screen) {
  const bool has_suggestion = !error.similar_subcommands.empty() || error.similar_option;
  if (words.size() > 2 && words[1] == "--") {
    if (error.kind != UsageErrorKind::UnexpectedWord || error.word != words[2])
      fail("a word after \"--\" is not an unexpected argument", screen);
    if (has_suggestion) fail("a word after \"--\" gets a suggestion", screen);
    if (!screen.starts_with("error: unexpected argument '" + words[2] + "' found\n\nUsage: "))
      fail("a word after \"--\" has another screen", screen);
  }
  if (error.kind == UsageErrorKind::UnknownSubcommand &&
      std::ranges::find(error.similar_subcommands, error.word) != error.similar_subcommands.end())
    fail("a suggestion names the word that was not recognised", error.word);
}

void check_help_screen(const HelpRequest& help, const std::string& screen) {
  std::string_view about;
  if (help.subcommand_path.empty()) {
    about = "Orvane - Sub-5us Limit Order Book Zero-Cloud Trading Simulator & Backtester";
  } else if (help.subcommand_path == std::vector<std::string>{"benchmark"}) {
    about = "Run institutional sub-microsecond limit order book benchmark";
  } else if (help.subcommand_path == std::vector<std::string>{"paper-session"}) {
    about = "Launch interactive paper trading session with INR 10,00,000 virtual capital";
  } else if (help.subcommand_path == std::vector<std::string>{"help"}) {
    about = "Print this message or the help of the given subcommand(s)";
  } else {
    fail("help for a command that does not exist", help.subcommand_path.front());
  }
  if (!screen.starts_with(std::string(about) + "\n\nUsage: ")) fail("help screen header", screen);
  if (!screen.ends_with("\n") || screen.ends_with("\n\n")) fail("help screen ending", screen);
}

// `scanned_orders` is what the scan stored through the definition's binding.
void check_match(const ScanMatch& match, const std::vector<std::string>& words,
                 std::uint32_t scanned_orders) {
  const orvane::app::Cli cli = orvane::app::Cli::parse(words);
  const std::vector<std::string>& path = match.subcommand_path;
  if (path.empty()) {
    if (cli.command.has_value()) fail("no subcommand but a command");
    return;
  }
  if (path.size() != 1) fail("match with a nested subcommand path", path.back());
  if (path.front() == "paper-session") {
    if (!cli.command || !std::holds_alternative<orvane::app::PaperSession>(*cli.command))
      fail("paper-session does not give PaperSession");
    return;
  }
  if (path.front() != "benchmark") fail("match with an unknown subcommand", path.front());
  if (!cli.command || !std::holds_alternative<orvane::app::Benchmark>(*cli.command))
    fail("benchmark does not give Benchmark");
  const std::uint32_t orders = std::get<orvane::app::Benchmark>(*cli.command).orders;
  if (orders != scanned_orders) fail("Cli::parse and the scan's binding disagree on --orders");
  // Without an "o" in any word there is no -o or --orders, so the default applies.
  bool mentions_o = false;
  for (std::size_t i = 1; i < words.size(); ++i)
    mentions_o = mentions_o || words[i].find('o') != std::string::npos;
  if (!mentions_o && orders != 100000) fail("benchmark without --orders is not 100000");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  current_words = split_words(data, size);
  const std::vector<std::string>& words = current_words;
  for (const std::string& word : words) {
    check_conversion(word);
    if (const std::size_t eq = word.find('='); eq != std::string::npos)
      check_conversion(std::string_view(word).substr(eq + 1));
  }

  std::uint32_t orders = 0;
  const orvane::platform::CommandDefinition definition = orvane::app::command_definition(orders);
  const ScanOutcome outcome = orvane::platform::scan_command_line(definition, words);
  const std::optional<Screen> screen = orvane::platform::screen_for(definition, outcome);

  if (words.size() > 2 && words[1] == "--" && !std::holds_alternative<UsageError>(outcome))
    fail("a word after \"--\" is not refused");
  if (const auto* match = std::get_if<ScanMatch>(&outcome)) {
    if (screen) fail("a match with a screen");
    check_match(*match, words, orders);
    return 0;
  }
  if (!screen) fail("no screen for help, version or an error");
  const std::string plain = screen->text.render(false);
  bool has_escape = false;
  for (const std::string& word : words)
    has_escape = has_escape || word.find('\x1b') != std::string::npos;
  if (!has_escape && strip_escapes(screen->text.render(true)) != plain)
    fail("coloured screen differs from the plain one beyond its escapes", plain);

  if (const auto* help = std::get_if<HelpRequest>(&outcome)) {
    if (screen->stream != StandardStream::Output || screen->exit_status != 0)
      fail("help not on standard output with status 0");
    check_help_screen(*help, plain);
  } else if (std::holds_alternative<VersionRequest>(outcome)) {
    if (screen->stream != StandardStream::Output || screen->exit_status != 0)
      fail("version not on standard output with status 0");
    if (plain != "orvane 1.0.0\n") fail("version line", plain);
  } else if (std::holds_alternative<UsageError>(outcome)) {
    if (screen->stream != StandardStream::Error || screen->exit_status != 2)
      fail("usage error not on standard error with status 2");
    check_error_screen(plain);
    check_usage_error(std::get<UsageError>(outcome), words, plain);
  }
  return 0;
}
