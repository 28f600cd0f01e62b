/*
 * Checks how TTextModel loads text, splits it into lines, reports on those lines and saves it
 * again. LoadUtf8 refuses invalid UTF-8 and then holds no lines. LoadDetect reads the byte order
 * mark, decodes UTF-8 leniently with U+FFFD for bad units, and falls back to the given ANSI code
 * page when there is no mark. A CR, an LF or a CR LF each ends a line, and a break at the very end
 * adds no empty line. Save writes the loaded encoding back with its mark.
 */
#include "textview/text_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf.h"

namespace pictara::textview {
namespace {

// Turns each line back into UTF-8 so the tables can compare plain strings.
std::vector<std::string> Lines(const TTextModel& m) {
  std::vector<std::string> out;
  for (size_t i = 0; i < m.LineCount(); ++i) out.push_back(Utf16ToUtf8(m.Line(i)));
  return out;
}

TEST(TextModel, LinesAndLineBreaks) {
  struct Row {
    std::string text;
    std::vector<std::string> lines;
  };
  // "a\n\r\nb" gives an empty middle line because the LF and the following CR LF are two breaks. A
  // NUL byte stays inside its line and is not a break.
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.text));
    TTextModel m;
    ASSERT_TRUE(m.LoadUtf8(r.text));
    EXPECT_EQ(Lines(m), r.lines);
  }
}

// The loader decodes and splits in one pass, plain ASCII eight bytes at a time: every line break
// and every multi-byte or broken sequence must land where decoding first and splitting after puts
// it, whichever position in such a block it takes.
TEST(TextModel, OnePassLoadingMatchesDecodingThenSplitting) {
  // Decodes the whole text first and splits it afterwards. The flag records whether any units
  // follow the last break: "\n" alone gives one empty line, but "a\n" gives only "a".
  const auto reference = [](const std::string& utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    std::vector<std::u16string> lines;
    std::u16string line;
    bool open = false;
    for (size_t i = 0; i < units.size(); ++i) {
      const char16_t c = units[i];
      if (c == u'\r' || c == u'\n') {
        // A CR directly followed by an LF is one break, so the LF is skipped.
        if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
        lines.push_back(line);
        line.clear();
        open = false;
      } else {
        line += c;
        open = true;
      }
    }
    if (open) lines.push_back(line);
    return lines;
  };
  // Every break combination, two-, three- and four-byte sequences, a lone bad byte, a cut-off
  // sequence, and a TAB, which is not printable ASCII for PlainAscii.
  const std::string pieces[] = {"\n", "\r", "\r\n", "\n\r", "\xD0\x9A", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                "\xFF", "\xE2\x82", "\t"};
  const std::string filler = "<rect x=\"10\"/> abcdefghijklmnop";
  for (const std::string& piece : pieces) {
    // The filler prefix is 0 to 16 bytes long, so the first piece takes each position within two
    // 8-byte blocks. The second piece sits further on at a shifted position.
    for (size_t at = 0; at < 17; ++at) {
      for (const bool atEnd : {false, true}) {
        const std::string text = filler.substr(0, at) + piece + (atEnd ? "" : filler + piece + filler.substr(at));
        SCOPED_TRACE(testing::PrintToString(text));
        // Text counts as valid when decoding and encoding again gives back the same bytes.
        const bool valid = Utf16ToUtf8(Utf8ToUtf16(text)) == text;
        TTextModel strict;
        EXPECT_EQ(strict.LoadUtf8(text), valid);
        TTextModel lenient;
        // The UTF-8 mark makes LoadDetect decode as UTF-8 and replace bad bytes rather than refuse
        // them, so every case has lines to compare; code page 1252 is never reached.
        lenient.LoadDetect("\xEF\xBB\xBF" + text, 1252);
        const std::vector<std::u16string> want = reference(text);
        ASSERT_EQ(lenient.LineCount(), want.size());
        uint32_t longest = 0;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(lenient.Line(i), want[i]) << "line " << i;
          EXPECT_EQ(lenient.PlainAscii(i),
                    std::all_of(want[i].begin(), want[i].end(), [](char16_t ch) { return ch >= u' ' && ch <= u'~'; }))
              << "line " << i;
          longest = std::max<uint32_t>(longest, static_cast<uint32_t>(want[i].size()));
        }
        EXPECT_EQ(lenient.LongestLine(), longest);
        EXPECT_EQ(lenient.EndsWithLineBreak(), !text.empty() && (text.back() == '\n' || text.back() == '\r'));
        // Strict loading is held to the reference only when it succeeded.
        if (valid) {
          EXPECT_EQ(strict.LineCount(), want.size());
        }
      }
    }
  }
}

TEST(TextModel, Utf8LoadingRejectsInvalidBytes) {
  const std::string bad[] = {
      "\xFF\xFE<\0a\0", "caf\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82",
      "ok\x80",
  };
  // Each refusal must also leave the model with no lines at all.
  for (const std::string& b : bad) {
    SCOPED_TRACE(testing::PrintToString(b));
    TTextModel m;
    EXPECT_FALSE(m.LoadUtf8(b));
    EXPECT_EQ(m.LineCount(), 0u);
  }
  TTextModel m;
  // The leading mark is dropped from the line. The highest code point and the one just below the
  // surrogate range are both accepted.
  ASSERT_TRUE(m.LoadUtf8("\xEF\xBB\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xED\x9F\xBF"));
  EXPECT_EQ(m.Line(0), std::u16string(u"\U0001F600\U0010FFFF\uD7FF"));
}

TEST(TextModel, DetectionByByteOrderMark) {
  TTextModel m;
  // Ten bytes: the BE mark, "a", an LF, then a surrogate pair that becomes one four-byte UTF-8
  // character on the second line.
  m.LoadDetect(std::string("\xFE\xFF\0a\0\n\xD8\x3D\xDE\x00", 10), 1252);
  EXPECT_EQ(m.Encoding(), TTextEncoding::UTF16BE);
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"a", "\xF0\x9F\x98\x80"}));

  m.LoadDetect(std::string("\xFF\xFE" "a\0b", 5), 1252);  // odd last byte
  EXPECT_EQ(m.Encoding(), TTextEncoding::UTF16LE);
  EXPECT_EQ(m.Line(0), u"a\uFFFD");

  m.LoadDetect("\xEF\xBB\xBFx\xFFy", 1252);  // UTF-8 mark, a bad byte: replaced, not refused
  EXPECT_EQ(m.Encoding(), TTextEncoding::UTF8);
  EXPECT_EQ(m.Line(0), u"x\uFFFDy");

  // No mark and not valid UTF-8, so the bytes are read in the given code page, which CodePage()
  // then reports.
  m.LoadDetect("caf\xE9", 1252);
  EXPECT_EQ(m.Encoding(), TTextEncoding::Ansi);
  EXPECT_EQ(m.CodePage(), 1252u);
  EXPECT_EQ(m.Line(0), u"caf\u00E9");

  // The same kind of high bytes decode to Cyrillic letters under 1251, so the argument chooses the
  // table.
  m.LoadDetect("\xC0\xE1", 1251);
  EXPECT_EQ(m.Line(0), u"\u0410\u0431");
}

TEST(TextModel, SavesInTheLoadedEncodingWithItsMark) {
  struct Row {
    const char* name;
    std::string in;
    bool utf8First;  // loaded as UTF-8, else by detection (ANSI 1252)
    std::string out;
  };
  // UTF-8 always gets a mark, even for empty text. Line breaks are written as the first break
  // style found, and a final break survives. UTF-16 round-trips byte for byte, and ANSI gets no
  // mark.
  const Row rows[] = {
      {"UTF-8 gets its mark", "a\nb", true, "\xEF\xBB\xBF" "a\nb"},
      {"UTF-8 mark kept, CR LF and final break kept", "\xEF\xBB\xBF\xD0\x9A\r\n\r\n", true,
       "\xEF\xBB\xBF\xD0\x9A\r\n\r\n"},
      {"mixed breaks become the first one", "a\rb\nc", true, "\xEF\xBB\xBF" "a\rb\rc"},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0\n\0\x3D\xD8\x00\xDE", 10), false,
       std::string("\xFF\xFE" "a\0\n\0\x3D\xD8\x00\xDE", 10)},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0\r\0\n", 8), false, std::string("\xFE\xFF\0a\0\r\0\n", 8)},
      {"ANSI has no mark", "caf\xE9\r\n", false, "caf\xE9\r\n"},
      {"empty UTF-8 text", "", true, "\xEF\xBB\xBF"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TTextModel m;
    if (r.utf8First) {
      ASSERT_TRUE(m.LoadUtf8(r.in));
    } else {
      m.LoadDetect(r.in, 1252);
    }
    EXPECT_EQ(m.Save(), r.out);
  }
}

TEST(TextModel, MemoryStaysWithinTwiceTheTextPlusALittleALine) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "<rect x=\"" + std::to_string(i) + "\" width=\"10\"/>\n";
  TTextModel m;
  ASSERT_TRUE(m.LoadUtf8(text));
  EXPECT_EQ(m.LineCount(), 20000u);
  // ASCII stored as UTF-16 takes two bytes per byte of input, which leaves 16 bytes of bookkeeping
  // per line.
  EXPECT_LT(m.MemoryBytes(), 2 * text.size() + 16 * m.LineCount());
  // The last line is the longest because its number has the most digits; the length is counted in
  // UTF-16 units.
  EXPECT_EQ(m.LongestLine(), Utf16Length("<rect x=\"19999\" width=\"10\"/>"));
  m.Clear();
  // Clear must release the line storage, not only empty it.
  EXPECT_LT(m.MemoryBytes(), 256u);
}

}  // namespace
}  // namespace pictara::textview
