/*
 * Passes the process arguments to run_entry and returns its exit status.
 */
#include <cstddef>

#include "entry.hpp"

int main(int argc, char** argv) {
  return orvane::run_entry({argv, static_cast<std::size_t>(argc)});
}
