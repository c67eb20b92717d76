/*
 * Hands argv and its length to run_entry and returns the status.
 */
#include <cstddef>

#include "orvane/app/entry.hpp"

int main(int argc, char** argv) {
  return orvane::app::run_entry({argv, static_cast<std::size_t>(argc)});
}
