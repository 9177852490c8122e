/*
 * Returns the non-empty option, else the value of $MIVO_STORE as given (an empty value included),
 * else empty.
 */
#include "history/store_location.h"

#include <cstdlib>

namespace mivo::history {

std::string StoreLocation(const std::string& option) {
  if (!option.empty()) return option;
  const char* variable = std::getenv("MIVO_STORE");
  return variable == nullptr ? std::string() : std::string(variable);
}

}  // namespace mivo::history
