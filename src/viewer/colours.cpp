/*
 * Maps the light or dark appearance to the settings that hold the surrounding and under-picture
 * colours, and turns those colours into and out of the colour dialog's "ColorX=hex" custom list.
 * It also checks a background tile's PNG header before anything decodes it, and decides whether a
 * host window colour counts as dark.
 */
#include "viewer/colours.h"

#include <cstdio>

#include "platform/png_chunks.h"

namespace pictara {

TColor BackgroundColorOf(const TSettings& settings, bool dark) {
  return dark ? settings.BackgroundColorDark : settings.BackgroundColor;
}

TColor ImageBackgroundColorOf(const TSettings& settings, bool dark) {
  const TColor own = dark ? settings.ImageBackgroundColorDark : settings.ImageBackgroundColor;
  // FollowBackgroundColor is a marker rather than a colour, so it is resolved here to the same
  // appearance's background colour and never returned itself.
  return own == FollowBackgroundColor ? BackgroundColorOf(settings, dark) : own;
}

void SetBackgroundColorOf(TSettings& settings, bool dark, TColor c) {
  (dark ? settings.BackgroundColorDark : settings.BackgroundColor) = c;
}

void SetImageBackgroundColorOf(TSettings& settings, bool dark, TColor c) {
  (dark ? settings.ImageBackgroundColorDark : settings.ImageBackgroundColor) = c;
}

std::string CustomColorText(TColor c) {
  char text[9];
  // Nine bytes hold the eight digits and the terminator; a 32-bit value never needs more than
  // eight.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(c));
  return text;
}

namespace {

// The four arguments fill ColorA to ColorD in the order given, so each caller chooses which pair
// comes first.
std::vector<std::string> CustomColors(TColor a, TColor b, TColor c, TColor d) {
  return {"ColorA=" + CustomColorText(a), "ColorB=" + CustomColorText(b), "ColorC=" + CustomColorText(c),
          "ColorD=" + CustomColorText(d)};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> BackgroundCustomColors(const TSettings& s) {
  return CustomColors(s.ImageBackgroundColor, s.ImageBackgroundColorDark, s.BackgroundColor, s.BackgroundColorDark);
}

std::vector<std::string> ImageBackgroundCustomColors(const TSettings& s) {
  return CustomColors(s.BackgroundColor, s.BackgroundColorDark, s.ImageBackgroundColor, s.ImageBackgroundColorDark);
}

std::array<std::optional<TColor>, 16> CustomColorSlots(const std::vector<std::string>& entries) {
  std::array<std::optional<TColor>, 16> slots;
  for (const std::string& entry : entries) {
    // "Color" + one letter A..P + "=" + 1 to 8 hexadecimal digits.
    if (entry.size() < 8 || entry.compare(0, 5, "Color") != 0 || entry[6] != '=') continue;
    const char letter = entry[5];
    // Either case is accepted: "ColorC" and "Colorc" both give slot 2.
    const int slot = letter >= 'A' && letter <= 'P' ? letter - 'A' : letter >= 'a' && letter <= 'p' ? letter - 'a' : -1;
    // At most 15 characters means at most 8 digits after "ColorX=", so the 32-bit value cannot
    // overflow while being shifted.
    if (slot < 0 || entry.size() > 15) continue;
    uint32_t value = 0;
    bool ok = true;
    for (size_t i = 7; i < entry.size(); ++i) {
      const int digit = HexDigit(entry[i]);
      if (digit < 0) {
        ok = false;
        break;
      }
      // Each digit shifts the value by four bits: "ColorB=1F" gives 0x1F.
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    if (ok) slots[static_cast<size_t>(slot)] = value;
  }
  return slots;
}

std::optional<std::array<int32_t, 2>> PngHeaderSize(std::string_view bytes) {
  const std::optional<PngHeader> header = ReadPngHeader(bytes);
  // Sizes above the largest int32_t are refused, so the casts below keep every value unchanged.
  if (!header || header->width > 0x7FFFFFFF || header->height > 0x7FFFFFFF) return std::nullopt;
  return std::array<int32_t, 2>{static_cast<int32_t>(header->width), static_cast<int32_t>(header->height)};
}

bool BackgroundPictureSizeAllowed(std::string_view bytes) {
  const auto size = PngHeaderSize(bytes);
  if (!size || (*size)[0] <= 0 || (*size)[1] <= 0) return false;
  // Multiplied in 64 bits so that huge claimed sizes cannot wrap: 8192×8192 passes, 8193×8192 does
  // not.
  return int64_t{(*size)[0]} * (*size)[1] <= kMaxBackgroundPicturePixels;
}

bool IsDarkWindowColor(uint8_t red, uint8_t green, uint8_t blue) {
  // In thousandths: 2126 R + 7152 G + 722 B against half of 255 × 10000.
  const int64_t luminance = int64_t{2126} * red + int64_t{7152} * green + int64_t{722} * blue;
  // Doubling the luminance avoids a division: grey 128 gives 2 560 000, which is not below 2 550
  // 000 and so is light; grey 127 gives 2 540 000 and is dark.
  return 2 * luminance < int64_t{255} * 10000;
}

}  // namespace pictara
