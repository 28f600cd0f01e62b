/*
 * Keeps two process-wide maps keyed by program path: the known region-support answer and how often
 * its probe timed out. It also supplies the probe drawing and window, and judges the probe's
 * output.
 */
#include "render/region_support.h"

#include <map>

#include "platform/png_chunks.h"

namespace pictara {

namespace {

// A function-local static is built on first use, so it exists before any caller reaches it.
std::map<std::string, TRegionSupport>& Answers() {
  static std::map<std::string, TRegionSupport> answers;
  return answers;
}

std::map<std::string, int>& TimeOuts() {
  static std::map<std::string, int> timeOuts;
  return timeOuts;
}

}  // namespace

TRegionSupport RegionSupportOf(const std::string& program) {
  const auto it = Answers().find(program);
  return it == Answers().end() ? TRegionSupport::Unknown : it->second;
}

void SetRegionSupport(const std::string& program, TRegionSupport support) {
  // Unknown is stored by erasing the entry, which RegionSupportOf reports as Unknown again.
  if (support == TRegionSupport::Unknown) Answers().erase(program);
  else Answers()[program] = support;
}

TRegionSupport NoteRegionProbeTimedOut(const std::string& program) {
  // The third time-out (kRegionProbeTimeOuts) settles Unsupported; earlier ones erase any answer,
  // Probing included. Only ForgetRegionSupport resets the counts.
  SetRegionSupport(program, ++TimeOuts()[program] >= kRegionProbeTimeOuts ? TRegionSupport::Unsupported
                                                                         : TRegionSupport::Unknown);
  return RegionSupportOf(program);
}

void ForgetRegionSupport() {
  Answers().clear();
  TimeOuts().clear();
}

std::string_view RegionProbeDrawing() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
         "<rect width=\"4\" height=\"4\" fill=\"#000\"/></svg>\n";
}

// An 8 x 8 scale of the 4 x 4 drawing, with the 4 x 4 window at (2, 2): its middle.
TConvertRegion RegionProbeWindow() { return {{8, 8}, {2, 2}, {4, 4}}; }

TRegionSupport JudgeRegionProbe(const std::optional<std::string>& outputBytes) {
  // No output, an unreadable header or any size other than 4 x 4 all count as Unsupported.
  if (!outputBytes) return TRegionSupport::Unsupported;
  const std::optional<PngHeader> header = ReadPngHeader(*outputBytes);
  const Size window = RegionProbeWindow().Window;
  // A program that ignored the window options would have drawn the whole 8 x 8 picture.
  if (!header || static_cast<int64_t>(header->width) != window.width ||
      static_cast<int64_t>(header->height) != window.height)
    return TRegionSupport::Unsupported;
  return TRegionSupport::Supported;
}

}  // namespace pictara
