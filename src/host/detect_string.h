// The detect string every build of the plug-in gives its host: SVG and SVGZ files, in the hosts'
// detect-string syntax.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pictara {

inline constexpr char kDetectString[] = R"(MULTIMEDIA & ext="SVG"|ext="SVGZ")";

// ListGetDetectString: the string, cut to fit `maxlen` bytes with its terminating zero.
inline void CopyDetectString(char* DetectString, int maxlen) {
  if (!DetectString || maxlen <= 0) return;
  const size_t count = std::min<size_t>(static_cast<size_t>(maxlen) - 1, sizeof(kDetectString) - 1);
  std::memcpy(DetectString, kDetectString, count);
  DetectString[count] = '\0';
}

}  // namespace pictara
