// The engine's internal headers are not part of what an embedder sees.
#include "orvane/internal/storage_access.hpp"
