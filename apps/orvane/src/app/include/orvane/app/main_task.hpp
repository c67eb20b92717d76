#pragma once

#include <expected>
#include <span>
#include <string>

#include "orvane/app/cli.hpp"
#include "orvane/error.hpp"

namespace orvane::app {

/// Runs the mode that the command line selected; no subcommand means the paper session. The
/// mode's result is handed back unchanged.
std::expected<void, Error> dispatch(const Cli& cli);

/// The program's own work: parse the argument list (argv[0] first), print the banner, run the
/// selected mode.
std::expected<void, Error> main_task(std::span<const std::string> arguments);

}  // namespace orvane::app
