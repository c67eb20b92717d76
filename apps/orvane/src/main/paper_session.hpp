#pragma once

#include <expected>

#include "orvane/error.hpp"

namespace orvane {

/// Runs the scripted paper-trading session and prints its transcript.
std::expected<void, Error> run_paper_session();

}  // namespace orvane
