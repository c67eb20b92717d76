/*
 * Returns an empty success value to the caller at once.
 */
#include "paper_session.hpp"

namespace orvane {

std::expected<void, Error> run_paper_session() {
  return {};
}

}  // namespace orvane
