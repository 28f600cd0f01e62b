// The drawing's size from the root element's width, height and viewBox.
#include "svginfo/svg_info.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ascii.h"
#include "base/muldiv.h"
#include "svginfo/xml_dom.h"

namespace pictara {
namespace {

// One entry of the suffix table: the text searched for in a length and the unit it selects.
struct UnitName {
  std::string_view text;
  TSvgLengthUnit unit;
};

// Searched in this order; the first that occurs after the first character wins.
constexpr UnitName kUnits[] = {
    {"px", suPx}, {"pt", suPt}, {"cm", suCm}, {"mm", suMm}, {"in", suIn}, {"pc", suPc}, {"%", suPercent},
};

// Nearest integer, halves to the even neighbour.
double RoundHalfEven(double x) {
  // Ties go to the even neighbour: 2.5 gives f=2, d=0.5, fmod is 0, so 2; 3.5 gives 4; -2.5 gives
  // f=-3, fmod is -1, so -2.
  const double f = std::floor(x);
  const double d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int32_t ToInt32(double x) {
  if (!(x == x)) return 0;  // NaN
  // Out-of-range values clamp to the int32 limits instead of overflowing the cast; values in range
  // are truncated toward zero.
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal fraction with "." as separator and an optional exponent; false for anything else.
bool ParseDecimal(std::string_view s, double& value) {
  s = TrimBlanks(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A sign or "." with no digits fails; ".5" and "5." both pass because digits on either side of
  // the point count.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // The copy gives strtod a terminated string, which a string_view does not guarantee.
  value = std::strtod(std::string(s).c_str(), nullptr);  // only digits, sign, "." and exponent here
  // Rejects exponents that overflow, such as "1e999", for which strtod returns infinity.
  return std::isfinite(value);
}

// A whole number in the 32-bit range; false for anything else.
bool ParseWhole(std::string_view s, int32_t& value) {
  s = TrimBlanks(s);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The bound allows one more than int32 max so "-2147483648" survives until the sign is
    // applied; the check below still rejects "+2147483648".
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// viewBox parts: split at ", ", " " or "," (tried in that order at each position); empty parts
// stay, so two blanks in a row give an empty part.
std::vector<std::string_view> SplitViewBox(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t sep = 0;
    // Example: "0, 0 10 20" splits at ", " then at each blank into "0", "0", "10", "20"; tabs are
    // not separators.
    if (text.compare(i, 2, ", ") == 0) sep = 2;
    else if (text[i] == ' ' || text[i] == ',') sep = 1;
    if (sep == 0) {
      ++i;
      continue;
    }
    parts.push_back(text.substr(start, i - start));
    i += sep;
    start = i;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

int32_t ParseSvgLength(std::string_view text, int dpi, TSvgLengthUnit* unitOut) {
  TSvgLengthUnit unit = suPx;
  std::string_view number = text;
  // A unit counts only if its text appears after the first character; everything from the unit on
  // is dropped, so "12.5mm" leaves number "12.5" with unit mm.
  for (const UnitName& u : kUnits) {
    const size_t at = text.find(u.text);
    if (at != std::string_view::npos && at > 0) {
      unit = u.unit;
      number = text.substr(0, at);
      break;
    }
  }
  if (unitOut) *unitOut = unit;

  double f = 0;
  int32_t value = 0;
  // Text with a point is parsed as a fraction and rounded for the result; a fraction that fails or
  // is not positive gives 0.
  if (number.find('.') != std::string_view::npos) {
    if (!ParseDecimal(number, f)) f = 0;
    value = f > 0 ? ToInt32(RoundHalfEven(f)) : 0;
  } else if (!ParseWhole(number, value)) {
    value = 0;
  }
  // Zero, failed parses and negative whole numbers come back unconverted.
  if (value <= 0) return value;

  // The unrounded fraction feeds the conversion when there is one: "12.5mm" at 96 dpi gives
  // 12.5/25.4*96 = 47.24, rounded to 47.
  const double x = f > 0 ? f : value;
  double px;
  switch (unit) {
    case suPt: px = static_cast<double>(value) / 72 * dpi; break;
    case suCm: px = x / 2.54 * dpi; break;
    case suMm: px = x / 25.4 * dpi; break;
    case suIn: px = x * dpi; break;
    // A pica is a sixth of an inch, so "1pc" at 96 dpi gives 16.
    case suPc: px = x * dpi * 0.16666666666666666; break;
    default: return value;  // px, none, percent
  }
  return ToInt32(RoundHalfEven(px));
}

void CalcSvgPixelSize(TSVGInfo& info, int dpi) {
  int32_t percentW = 0, percentH = 0;
  // Width and height are read only when both are present; otherwise both dimensions come from the
  // viewBox.
  if (!info.Width.empty() && !info.Height.empty()) {
    TSvgLengthUnit unit;
    info.IntWidth = ParseSvgLength(info.Width, dpi, &unit);
    // A percentage is kept aside and applied to the viewBox size below.
    if (unit == suPercent) {
      percentW = info.IntWidth;
      info.IntWidth = 0;
    }
    info.IntHeight = ParseSvgLength(info.Height, dpi, &unit);
    if (unit == suPercent) {
      percentH = info.IntHeight;
      info.IntHeight = 0;
    }
  }
  // A dimension that came out zero or negative, including a set-aside percentage, is taken from
  // the viewBox.
  const bool needW = info.IntWidth <= 0;
  const bool needH = info.IntHeight <= 0;
  if (!needW && !needH) return;
  const std::vector<std::string_view> parts = SplitViewBox(info.ViewBox);
  // With fewer than four viewBox parts the dimensions keep their non-positive values.
  if (parts.size() < 4) return;
  if (needW) {
    info.IntWidth = ParseSvgLength(parts[2], dpi);
    // Example: width "50%" with viewBox "0 0 200 100" gives 200, scaled by MulDiv to 50/100 of it,
    // so 100; 100% is left as is.
    if (percentW > 0 && percentW != 100) info.IntWidth = MulDiv(info.IntWidth, percentW, 100);
  }
  if (needH) {
    info.IntHeight = ParseSvgLength(parts[3], dpi);
    if (percentH > 0 && percentH != 100) info.IntHeight = MulDiv(info.IntHeight, percentH, 100);
  }
}

// Nodes lists attributes before sub-nodes, so an attribute is found ahead of a child element with
// the same name; letter case is ignored.
TXmlNode* FindChildByName(const TXmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  const int n = node->NodeCount();
  for (int i = 0; i < n; ++i) {
    TXmlNode* child = node->Nodes(i);
    if (child && EqualsIgnoreAsciiCase(child->Name(), name)) return child;
  }
  return nullptr;
}

// Absence yields an empty string, which CalcSvgPixelSize treats as a missing value.
std::string ChildValueByName(const TXmlNode* node, std::string_view name) {
  const TXmlNode* child = FindChildByName(node, name);
  return child ? child->Value() : std::string();
}

// Each name is looked up with NodeByName on the node found for the previous name; an empty path or
// any missing step gives null.
TXmlNode* NodeByPath(const TXmlNode* node, const std::vector<std::string>& names) {
  if (!node || names.empty()) return nullptr;
  TXmlNode* current = const_cast<TXmlNode*>(node);
  for (const std::string& name : names) {
    current = current->NodeByName(name);
    if (!current) return nullptr;
  }
  return current;
}

bool ReadSvgInfo(std::string_view stream, TSVGInfo& info) {
  // Reset first, so every false return leaves info at its defaults.
  info = TSVGInfo();
  try {
    // Empty input reads as byte 0 and is rejected before any parsing.
    const auto first = static_cast<unsigned char>(stream.empty() ? 0 : stream[0]);
    // The start of a tag, of a UTF-8 byte-order mark, or of a UTF-16 one.
    if (first != 0x3C && first != 0xEF && first != 0xFF && first != 0xFE) return false;
    TXmlDocument doc;
    doc.LoadFromStream(stream);
    if (doc.IsEmpty()) return false;
    const TXmlNode* root = nullptr;
    // Only top-level nodes are examined, and the element name must match "svg" or "svg:svg"
    // exactly, unlike the case-blind attribute lookups.
    for (const TXmlNode* node : doc.RootNodes()) {
      const std::string_view name = node->Name();
      if ((name == "svg" || name == "svg:svg") && node->ElementType() == xeElement) {
        root = node;
        break;
      }
    }
    if (!root) return false;
    info.ViewBox = ChildValueByName(root, "viewBox");
    info.Width = ChildValueByName(root, "width");
    info.Height = ChildValueByName(root, "height");
    // Sizes are converted at a fixed 96 dpi; true is returned even when no size could be found.
    CalcSvgPixelSize(info, 96);
    return true;
  } catch (...) {
    // Out of memory reading a huge document: the size is simply not known, as for a broken file.
    return false;
  }
}

}  // namespace pictara
