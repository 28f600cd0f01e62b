/*
 * Reads trace variables with getenv; unset gives an empty string.
 */
#include <cstdlib>

#include "platform/load_trace.h"

namespace pictara {

std::string TraceEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace pictara
