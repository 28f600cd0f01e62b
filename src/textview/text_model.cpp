/*
 * Decodes a file's bytes into one UTF-16 buffer that holds every line back to back with the line
 * breaks removed, and writes the text back in the encoding it was read with. Each load first
 * clears the model and picks a decoder. The decoder sizes the buffer through Allocate, records
 * each line start and its plain-ASCII flag through Break whenever it meets a break, and ends with
 * Finish, which closes the last line and measures the longest. Save walks the lines again and puts
 * the first break it saw back between them.
 */
#include "textview/text_model.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/codepage.h"
#include "base/utf.h"

namespace pictara::textview {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Eight ASCII bytes none of which is CR or LF: copied as a block.
constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
// True when some byte of x is zero: subtracting one from a zero byte borrows into its top bit, and
// the ~x term drops bytes whose top bit was already set. A borrow can make a byte above a real
// zero report too, which only happens when the answer is true anyway.
inline bool HasZeroByte(uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; }

inline bool PlainAsciiBlock(uint64_t v) {
  // XOR with a byte repeated eight times turns each byte equal to it into zero. The block passes
  // only when no byte has its top bit set and none is LF or CR.
  return (v & kHigh) == 0 && !HasZeroByte(v ^ (kOnes * '\n')) && !HasZeroByte(v ^ (kOnes * '\r'));
}

// Of ASCII bytes: all printable (blank to tilde)?
inline bool PrintableBlock(uint64_t v) {
  // The block is already known to be ASCII, so ~v keeps every top bit. Subtracting 0x20 from a
  // byte below the blank borrows into its top bit, and the XOR test rejects DEL. A block holding a
  // tab therefore marks its line as not plain.
  return ((v - kOnes * 0x20) & ~v & kHigh) == 0 && !HasZeroByte(v ^ (kOnes * 0x7F));
}

constexpr bool Printable(char16_t c) { return c >= u' ' && c <= u'~'; }

// out must have room for size/2 units, plus one when the size is odd; that odd last byte becomes
// U+FFFD. For example, five bytes give two units followed by U+FFFD.
void DecodeUtf16(std::string_view in, bool bigEndian, char16_t* out) {
  const size_t n = in.size() / 2;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < n; ++i, p += 2) {
    out[i] = bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
  }
  if (in.size() % 2) out[n] = 0xFFFD;
}

}  // namespace

// starts_ keeps its single zero, so LineCount() is 0 and Line still has the one-past-last entry it
// reads. The line break falls back to CR LF for Save.
void TTextModel::Clear() {
  text_.reset();
  size_ = capacity_ = 0;
  starts_.assign(1, 0);
  starts_.shrink_to_fit();
  plain_.clear();
  plain_.shrink_to_fit();
  linePlainBroken_ = false;
  longest_ = 0;
  encoding_ = TTextEncoding::UTF8;
  codePage_ = 65001;
  lineBreak_ = u"\r\n";
  finalBreak_ = false;
  sawBreak_ = false;
}

void TTextModel::Allocate(size_t units) {
  // Line starts are 32-bit: far beyond any drawing (compressed text is capped at 256 MiB).
  if (units > 0xFFFFFFFFu) throw std::length_error("The text is too long for the text view.");
  // Not value-initialised: zeroing 40 MB first would cost as much again as decoding into it.
  text_.reset(units > 0 ? new char16_t[units] : nullptr);
  // Resets the line tables as well, so a decoder always starts from one line beginning at unit 0.
  // lineBreak_ is left to Clear, which every load calls first.
  capacity_ = units;
  size_ = 0;
  starts_.assign(1, 0);
  plain_.clear();
  linePlainBroken_ = false;
  sawBreak_ = false;
}

bool TTextModel::LoadUtf8(std::string_view bytes) {
  Clear();
  // The mark is dropped here, and Save writes one for UTF-8 whether or not the file had it.
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  // On the first ill-formed sequence the load fails, and clearing again drops the half-built
  // buffer and lines.
  if (!DecodeUtf8Lines(bytes, true)) {
    Clear();
    return false;
  }
  encoding_ = TTextEncoding::UTF8;
  codePage_ = 65001;
  return true;
}

void TTextModel::LoadDetect(std::string_view bytes, uint32_t ansiCodePage) {
  Clear();
  TTextEncoding encoding;
  uint32_t codePage = 0;
  // The UTF-8 mark is tested first; the two UTF-16 marks are two bytes each and cannot both match.
  if (bytes.starts_with(kUtf8Bom)) {
    // Not strict: ill-formed sequences become U+FFFD, so this path cannot fail.
    DecodeUtf8Lines(bytes.substr(kUtf8Bom.size()), false);
    encoding = TTextEncoding::UTF8;
    codePage = 65001;
  } else if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
    const bool bigEndian = bytes.starts_with(kUtf16BeBom);
    const std::string_view data = bytes.substr(2);
    // One unit per two bytes, plus one for an odd trailing byte: 7 data bytes give 4 units.
    Allocate(data.size() / 2 + data.size() % 2);
    DecodeUtf16(data, bigEndian, text_.get());
    // Every unit is written here, breaks included. SplitUnits then compacts them in place and sets
    // size_ to the number it keeps.
    size_ = capacity_;
    SplitUnits();
    encoding = bigEndian ? TTextEncoding::UTF16BE : TTextEncoding::UTF16LE;
    codePage = bigEndian ? 1201 : 1200;
  } else {
    // Without a mark, the bytes go through the code page into UTF-8 and then through the same
    // decoder as UTF-8 files, so they get the same line splitting and flags.
    const std::optional<std::string> utf8 = CodePageToUtf8(ansiCodePage, bytes);
    if (!utf8) throw std::runtime_error("The text cannot be read in code page " + std::to_string(ansiCodePage) + ".");
    DecodeUtf8Lines(*utf8, false);
    encoding = TTextEncoding::Ansi;
    codePage = ansiCodePage;
  }
  // These are set only at the end. A failed code-page conversion therefore throws with the model
  // cleared and its default encoding in place.
  encoding_ = encoding;
  codePage_ = codePage;
}

// One pass over the bytes. Each byte is copied as part of an eight-byte block, handled as an ASCII
// character or a break, or starts a sequence that yields one unit, a surrogate pair or U+FFFD. w
// counts the units written and is the offset that Break records as a line end.
bool TTextModel::DecodeUtf8Lines(std::string_view in, bool strict) {
  Allocate(in.size());  // never more units than bytes
  char16_t* const out = text_.get();
  size_t w = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* const end = p + in.size();
  bool endsWithBreak = false;
  while (p < end) {
    // Runs of plain ASCII (most of a drawing) eight bytes at a time.
    while (end - p >= 8) {
      uint64_t block;
      std::memcpy(&block, p, 8);
      // A block holding a byte from 0x80 up, a CR or an LF falls through to the byte-by-byte path
      // below. Blocks resume after that byte.
      if (!PlainAsciiBlock(block)) break;
      if (!PrintableBlock(block)) linePlainBroken_ = true;
      for (int i = 0; i < 8; ++i) out[w + i] = p[i];
      w += 8;
      p += 8;
    }
    if (p >= end) break;
    const unsigned b = *p;
    if (b < 0x80) {
      if (b == '\n' || b == '\r') {
        // CR LF is one break of two bytes; a lone CR or LF is one byte. For CR the text CR LF is
        // passed with length len, so Break stores CR LF for a pair and only CR for a lone CR.
        const size_t len = b == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
        Break(b == '\n' ? u"\n" : u"\r\n", len, w);
        p += len;
        // True only when this break used up the last byte. Finish then closes no further line.
        endsWithBreak = p == end;
        continue;
      }
      out[w++] = static_cast<char16_t>(b);
      if (!Printable(static_cast<char16_t>(b))) linePlainBroken_ = true;
      ++p;
      continue;
    }
    // Any byte from 0x80 up means the line is not plain ASCII, whether it decodes or not.
    linePlainBroken_ = true;
    unsigned need = 0;
    char32_t cp = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // The lead byte fixes how many continuation bytes follow. For E0, ED, F0 and F4 it also
    // narrows the range of the first one, which rejects overlong forms, surrogates and values past
    // U+10FFFF. Leads C0, C1 and F5 to FF, and stray continuation bytes, leave need at 0 and fail
    // at once.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // at most U+10FFFF
    }
    const unsigned char* q = p + 1;
    bool ok = need > 0;
    for (unsigned i = 0; ok && i < need; ++i, ++q) {
      if (q >= end) {
        ok = false;
        break;
      }
      const unsigned c = *q;
      if (c < (i == 0 ? lo : 0x80u) || c > (i == 0 ? hi : 0xBFu)) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      if (strict) return false;
      // One U+FFFD per maximal invalid prefix, as the Unicode standard recommends.
      out[w++] = 0xFFFD;
      // q stops at the byte that failed, or at the end, so the valid prefix is consumed and the
      // failing byte is read again. For example, E2 82 41 gives one U+FFFD for E2 82 and then the
      // letter A. With need 0, q is p+1 and one byte is skipped.
      p = q > p + 1 ? q : p + 1;
      continue;
    }
    // Above the BMP a code point becomes a surrogate pair. U+1F600 is 0xF600 after subtracting
    // 0x10000, giving the high half D800+0x3D = D83D and the low half DC00+0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[w++] = static_cast<char16_t>(cp);
    }
    p = q;
  }
  size_ = w;
  Finish(endsWithBreak);
  return true;
}

// Reads at r and writes at w. w is never ahead of r because units are only dropped, so compacting
// in place never overwrites an unread unit. Break copies the break's units from t+r before they
// can be overwritten.
void TTextModel::SplitUnits() {
  // Compact in place: line breaks are dropped, each one closes a line.
  size_t w = 0;
  const size_t n = size_;
  char16_t* t = text_.get();
  bool endsWithBreak = false;
  for (size_t r = 0; r < n;) {
    const char16_t c = t[r];
    if (c != u'\r' && c != u'\n') {
      t[w++] = c;
      if (!Printable(c)) linePlainBroken_ = true;
      ++r;
      continue;
    }
    const size_t len = c == u'\r' && r + 1 < n && t[r + 1] == u'\n' ? 2 : 1;
    Break(t + r, len, w);
    r += len;
    endsWithBreak = r == n;
  }
  size_ = w;
  Finish(endsWithBreak);
}

// Examples: a LF b gets start 1 from its break and 2 here, so two lines; a LF b LF gets both
// entries from its breaks and none here; an empty text keeps only 0, so no lines; a lone LF gives
// 0,0, so one empty line.
void TTextModel::Finish(bool endsWithBreak) {
  finalBreak_ = endsWithBreak;
  // Each break pushed the start of the next line; the last line needs its end unless the text
  // ended with a break (which starts no line of its own).
  if (!finalBreak_ && (size_ > 0 || starts_.size() > 1)) {
    starts_.push_back(static_cast<uint32_t>(size_));
    plain_.push_back(!linePlainBroken_);
  }
  // Reset so that the next load's first line starts out plain.
  linePlainBroken_ = false;
  starts_.shrink_to_fit();
  plain_.shrink_to_fit();
  longest_ = 0;
  // The longest line in UTF-16 units, breaks excluded, taken from the differences between
  // consecutive starts.
  for (size_t i = 0; i + 1 < starts_.size(); ++i) longest_ = std::max(longest_, starts_[i + 1] - starts_[i]);
}

std::string TTextModel::Save() const {
  std::u16string_view brk = lineBreak_;
  const size_t lines = LineCount();
  std::string out;
  // The two encodings share this joining: put receives each line and, between lines and after a
  // final break, the stored break.
  const auto joinUnits = [&](auto&& put) {
    for (size_t i = 0; i < lines; ++i) {
      put(Line(i));
      if (i + 1 < lines || finalBreak_) put(brk);
    }
  };
  switch (encoding_) {
    case TTextEncoding::UTF16LE:
    case TTextEncoding::UTF16BE: {
      const bool be = encoding_ == TTextEncoding::UTF16BE;
      // Reserves the mark plus two bytes per unit, counting a break after every line. That is at
      // most one break more than is written.
      out.reserve(2 + 2 * (size_ + lines * brk.size()));
      out.append(be ? kUtf16BeBom : kUtf16LeBom);
      joinUnits([&](std::u16string_view s) {
        for (char16_t c : s) {
          // Each unit splits into its high and low byte; big-endian writes the high byte first.
          const char hiB = static_cast<char>(c >> 8), loB = static_cast<char>(c & 0xFF);
          out.push_back(be ? hiB : loB);
          out.push_back(be ? loB : hiB);
        }
      });
      return out;
    }
    case TTextEncoding::UTF8:
    case TTextEncoding::Ansi: {
      std::string utf8;
      utf8.reserve(size_ + lines * brk.size() + 3);
      if (encoding_ == TTextEncoding::UTF8) utf8.append(kUtf8Bom);
      joinUnits([&](std::u16string_view s) {
        // ASCII runs directly; the rest through the shared converter.
        size_t i = 0;
        // ASCII bytes are copied without a call. Non-ASCII units are converted as one run, so a
        // surrogate pair always reaches the converter whole.
        while (i < s.size()) {
          size_t j = i;
          while (j < s.size() && s[j] < 0x80) utf8.push_back(static_cast<char>(s[j++]));
          size_t k = j;
          while (k < s.size() && s[k] >= 0x80) ++k;
          if (k > j) utf8.append(Utf16ToUtf8(s.substr(j, k - j)));
          i = k;
        }
      });
      if (encoding_ == TTextEncoding::UTF8) return utf8;
      // ANSI goes through UTF-8 first and then into the loaded code page. A failed conversion
      // throws instead of returning partial bytes.
      std::optional<std::string> ansi = Utf8ToCodePage(codePage_, utf8, nullptr);
      if (!ansi) throw std::runtime_error("The text cannot be written in code page " + std::to_string(codePage_) + ".");
      return std::move(*ansi);
    }
  }
  return out;
}

size_t TTextModel::MemoryBytes() const {
  // Counts capacities rather than sizes, with plain_ at one bit per line. The storage of the
  // lineBreak_ string outside the object is not included.
  return capacity_ * sizeof(char16_t) + starts_.capacity() * sizeof(uint32_t) + plain_.capacity() / 8 +
         sizeof(*this);
}

}  // namespace pictara::textview
