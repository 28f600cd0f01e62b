// pictara convert FILE -o OUT [--size WxH] [--dont-enlarge] [--renderer rsvg|magick|inkscape]
// Runs the plug-in's conversion with the settings of "Pictara.ini" beside the tool (the switches
// override them) and moves the result to OUT.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "commands.h"
#include "platform/files.h"
#include "render/convert.h"
#include "settings/settings.h"

namespace pictara::tool {

namespace {

// Width and height from a PNG or BMP header; nullopt for anything else.
std::optional<Size> RasterSize(const std::string& name) {
  // Only the first 32 bytes are read, and fewer than 26 cannot hold either header's size fields.
  const auto bytes = ReadFileBytes(name, 32);
  if (!bytes || bytes->size() < 26) return std::nullopt;
  auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>((*bytes)[i])); };
  // In a PNG, the IHDR width and height follow the 8-byte signature plus the chunk length and
  // type, so they sit at offsets 16 and 20, big-endian.
  if (bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
    return Size{static_cast<int32_t>(u8(16) << 24 | u8(17) << 16 | u8(18) << 8 | u8(19)),
                 static_cast<int32_t>(u8(20) << 24 | u8(21) << 16 | u8(22) << 8 | u8(23))};
  if (bytes->compare(0, 2, "BM") == 0) {
    // The BMP info header keeps its width at offset 18 and its height at offset 22, little-endian.
    const auto height = static_cast<int32_t>(u8(22) | u8(23) << 8 | u8(24) << 16 | u8(25) << 24);
    return Size{static_cast<int32_t>(u8(18) | u8(19) << 8 | u8(20) << 16 | u8(21) << 24),
                 height < 0 ? -height : height};  // top-down bitmaps store a negative height
  }
  return std::nullopt;
}

// The converter runs in its own folder and reading the settings may change the current folder,
// so names from the command line are made full first.
std::string FullName(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The bytes are passed as char8_t so the name is read as UTF-8 whatever the locale's code page
  // is; if absolute fails, the name is returned as given.
  const fs::path full = fs::absolute(fs::path(std::u8string(name.begin(), name.end())), ec);
  if (ec) return name;
  // lexically_normal drops "." and resolves ".." as text, so "out/../a.png" run in C:\w becomes
  // C:\w\a.png.
  const std::u8string text = full.lexically_normal().u8string();
  return std::string(text.begin(), text.end());
}

// Accepts digits, one x or X, then digits with nothing after: "800x600" gives 800 by 600, while
// "x600", "800x" and "800x600px" fail. Zero is allowed, as is 100000 but not more.
std::optional<Size> ParseSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return std::nullopt;
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  // The width must end exactly at the separator, so text such as "8a00x600" is rejected.
  if (end != text.c_str() + x) return std::nullopt;
  const long h = std::strtol(text.c_str() + x + 1, &end, 10);
  if (*end != '\0' || w < 0 || h < 0 || w > 100000 || h > 100000) return std::nullopt;
  return Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Returns exit code 2 for a command-line problem, while ConvertError returns 1 for a failed
// conversion.
int Usage(const char* problem) {
  std::fprintf(stderr, "pictara convert: %s\n", problem);
  std::fputs("usage: pictara convert FILE -o OUT [--size WxH] [--dont-enlarge] "
             "[--renderer rsvg|magick|inkscape]\n",
             stderr);
  return 2;
}

int ConvertError(const std::string& detail) {
  std::fputs("Convert Error\n", stderr);
  if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  return 1;
}

}  // namespace

// Options may come in any order. -o, --size and --renderer take the next argument only if one
// exists; when last, they fall to the unknown-option branch, so a trailing -o reports "unknown
// option -o".
int RunConvert(const Args& args) {
  std::string input, output, renderer;
  Size size;
  bool dontEnlarge = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" && hasValue) {
      output = args[++i];
    } else if (a == "--size" && hasValue) {
      const auto parsed = ParseSize(args[++i]);
      if (!parsed) return Usage("--size wants WxH, for example 800x600");
      size = *parsed;
    } else if (a == "--dont-enlarge") {
      dontEnlarge = true;
    } else if (a == "--renderer" && hasValue) {
      renderer = args[++i];
      if (renderer != "rsvg" && renderer != "magick" && renderer != "inkscape")
        return Usage("--renderer is rsvg, magick or inkscape");
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage("only one FILE");
    }
  }
  if (input.empty() || output.empty()) return Usage("FILE and -o OUT are required");
  input = FullName(input);
  output = FullName(output);

  LoadSettings();
  TSettings& settings = Settings();
  // With no --renderer, both flags keep the values LoadSettings gave them; each named renderer
  // also turns the other one off.
  if (renderer == "rsvg") {
    settings.UseImageMagick = false;
    settings.UseInkscape = false;
  } else if (renderer == "magick") {
    settings.UseImageMagick = true;
    settings.UseInkscape = false;
  } else if (renderer == "inkscape") {
    settings.UseImageMagick = false;
    settings.UseInkscape = true;
  }

  TConvertResult converted;
  // An exception from building the request or from converting ends as Convert Error, with its
  // message shown.
  try {
    converted = ConvertSvg(ConvertRequestFor(input, size, dontEnlarge, settings));
  } catch (const std::exception& e) {
    return ConvertError(e.what());
  }
  const std::string& result = converted.Output;
  const int32_t naturalWidth = converted.Natural.width, naturalHeight = converted.Natural.height;
  // An empty output name means the conversion produced nothing, and no further detail is printed.
  if (result.empty()) return ConvertError("");
  // When the move fails, the intermediate result is passed to DeleteFileName before the error is
  // reported.
  if (!MoveFileOver(result, output)) {
    DeleteFileName(result);
    return ConvertError("cannot write " + output);
  }

  // An output that is neither PNG nor BMP, or that cannot be read, falls back to a
  // default-constructed Size.
  const Size outputSize = RasterSize(output).value_or(Size{});
  std::printf("Natural: %d x %d\n", naturalWidth, naturalHeight);
  std::printf("Output: %d x %d\n", outputSize.width, outputSize.height);
  return 0;
}

}  // namespace pictara::tool
