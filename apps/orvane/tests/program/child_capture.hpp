#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test_support {

/// Runs `body` in a forked child whose environment has the given variables set (and NO_COLOR,
/// CLICOLOR, CLICOLOR_FORCE, TERM and CI otherwise unset) and whose standard output is a pipe;
/// returns what the child wrote there. The child's once-per-process decisions start afresh.
std::string capture_output_in_child(
    const std::vector<std::pair<std::string, std::string>>& variables,
    const std::function<void()>& body);

}  // namespace orvane::test_support
