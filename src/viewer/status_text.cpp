/*
 * Builds the viewer's status line and the Lister window caption from plain values. StatusText
 * combines the picture's size, scale, optional drawing size, list position, name and load time.
 * NewListerCaption returns a caption only when it would change the window.
 */
#include "viewer/status_text.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "viewer/elapsed.h"

namespace pictara {
namespace {

// The first call measures with no buffer; the second writes into n + 1 bytes for the terminator,
// which the resize then drops. An encoding error or empty output gives an empty string.
std::string Format(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string DrawingSizePart(const TStatusInfo& info) {
  if (info.WidthFromFile <= 0 || info.HeightFromFile <= 0) return {};
  std::string s = Format(" / %d x %d", info.WidthFromFile, info.HeightFromFile);
  if (info.ShowOriginalToLoadedRatioPercent) {
    // The percentage is the loaded width against the drawing's width: 300 loaded from 600 gives
    // 50%.
    s += "  (" + std::to_string(MulDiv(info.Width, 100, info.WidthFromFile)) + "%)";
  }
  return s;
}

std::string StatusText(const TStatusInfo& info) {
  const std::string size = DrawingSizePart(info);
  const std::string name = ExtractFileName(info.OpenedFileName);
  // The 1-based position is shown only when the list holds more than one file.
  std::string text =
      info.FileCount > 1
          ? Format("%d x %d x %d  (%d%%)%s  -  [%d/%d]  -  %s", info.Width, info.Height, info.BitsPerPixel,
                   info.Scale, size.c_str(), info.FileIndex + 1, info.FileCount, name.c_str())
          : Format("%d x %d x %d  (%d%%)%s  -  %s", info.Width, info.Height, info.BitsPerPixel, info.Scale,
                   size.c_str(), name.c_str());
  if (info.ShowLoadingTime) {
    text += "   (" + FormatElapsed(static_cast<double>(info.ElapsedMs) / 1000.0, true, true, false) + ")";
  }
  return text;
}

std::optional<std::string> NewListerCaption(const TCaptionInfo& info) {
  // A Lister inside a parent window keeps its caption.
  if (info.ListerHasParent) return std::nullopt;
  const std::string old = info.CurrentCaption.value_or(std::string());
  const size_t bracket = old.find('[');
  // Keeping only the text before the first '[' makes repeated calls replace the bracket part
  // instead of adding another one.
  const std::string base = bracket == std::string::npos ? std::string("(Pictara) - ") : old.substr(0, bracket);
  const std::string caption =
      info.FileCount > 1
          ? Format("%s[%d/%d, %s, %s]", base.c_str(), info.FileIndex + 1, info.FileCount,
                   ExtractFileName(info.OpenedFileName).c_str(), info.OpenedFileName.c_str())
          : Format("%s[%s]", base.c_str(), info.OpenedFileName.c_str());
  // An unchanged caption returns nothing, so the caller can skip setting it.
  if (caption == old) return std::nullopt;
  return caption;
}

}  // namespace pictara
