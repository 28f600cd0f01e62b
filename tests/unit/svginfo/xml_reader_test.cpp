#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svginfo/xml_dom.h"

namespace pictara {
namespace {

struct Diagnostic {
  TXmlWarnStyle style;
  std::string text;
};

// A document that records its diagnostics and the load's result.
struct Loaded {
  TXmlDocument doc;
  std::vector<Diagnostic> diagnostics;
  TXmlLoadResult result;

  explicit Loaded(std::string_view bytes, bool switchEncoding = false) {
    doc.OnDebugOut = [this](const TXmlNode*, TXmlWarnStyle style, const std::string& text) {
      diagnostics.push_back({style, text});
    };
    doc.SetParserEncodingAfterReadDeclaration = switchEncoding;
    result = doc.LoadFromStream(bytes);
  }
  // A diagnostic of exactly these words.
  bool Said(std::string_view text) const {
    for (const Diagnostic& d : diagnostics) {
      if (d.text == text) return true;
    }
    return false;
  }
};

// Where the load's decisive diagnostic was raised.
struct Where {
  TXmlLoadStatus status;
  size_t offset;
  int line, column;
};

void ExpectWhere(const TXmlLoadResult& r, Where w) {
  EXPECT_EQ(r.Status, w.status);
  EXPECT_EQ(r.Offset, w.offset);
  EXPECT_EQ(r.Line, w.line);
  EXPECT_EQ(r.Column, w.column);
}

std::string Utf16Le(std::string_view ascii, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

std::string Utf16Be(std::string_view ascii, bool bom) {
  std::string out = bom ? "\xFE\xFF" : "";
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// The tree as one line of text, so whole trees compare in one assertion: kind number, name and
// raw value of each node, children in brackets.
std::string Shape(const TXmlNode* node) {
  std::string s = std::to_string(node->ElementType()) + ":" + std::string(node->Name());
  if (node->ElementType() == xeAttribute) s += "=" + node->Value();
  if (IsXmlCharDataKind(node->ElementType())) s += "'" + static_cast<const TXmlCharData*>(node)->Value() + "'";
  if (node->NodeCount() > 0) {
    s += "[";
    for (int i = 0; i < node->NodeCount(); ++i) s += (i ? " " : "") + Shape(node->Nodes(i));
    s += "]";
  }
  return s;
}

std::string Shape(const TXmlDocument& doc) {
  std::string s;
  for (const TXmlNode* node : doc.RootNodes()) s += (s.empty() ? "" : " | ") + Shape(node);
  return s;
}

constexpr std::string_view kSample =
    "<?xml version=\"1.0\"?>\n<svg width=\"10\"><title>Map</title><g><rect x=\"1\"/></g></svg>";

TEST(XmlReader, ByteOrderMarksAndUtf16GiveTheSameTree) {
  const std::string expected = Shape(Loaded(kSample).doc);
  ASSERT_EQ(expected,
            "6:xml[1:version=1.0] | 0:svg[1:width=10 0:title[2:Text'Map'] 0:g[0:rect[1:x=1]]]");
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + std::string(kSample)},
      {"UTF-16 LE with BOM", Utf16Le(kSample, true)},
      {"UTF-16 LE without BOM", Utf16Le(kSample, false)},
      {"UTF-16 BE with BOM", Utf16Be(kSample, true)},
      {"UTF-16 BE without BOM", Utf16Be(kSample, false)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shape(Loaded(c.bytes).doc), expected);
  }
}

TEST(XmlReader, DecidesTheEncodingFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    TXmlStringEncoding encoding;  // after the load (no declaration read: UTF-8)
    bool hasRoot;
    TXmlLoadStatus status;
    TXmlStringEncoding detected;  // what the reader decided the bytes are
  } const kCases[] = {
      // No signature is no problem of the text: read as UTF-8.
      {"<svg width=\"1\"/>", seUTF8, true, TXmlLoadStatus::Ok, seUTF8},
      {" <svg width=\"1\"/>", seUTF8, true, TXmlLoadStatus::Ok, seUTF8},
      {std::string("\0\0\0<\0\0\0s", 8), seUTF8, false, TXmlLoadStatus::Unreadable, seUTF32BE},
      {std::string("<\0\0\0s\0\0\0", 8), seUTF8, false, TXmlLoadStatus::Unreadable, seUTF32LE},
      {std::string("\xFF\xFE\0\0<\0\0\0", 8), seUTF8, false, TXmlLoadStatus::Unreadable, seUTF32LE},
      {"Lo\xA7\x94\x89\x95\x87\x40", seUTF8, false, TXmlLoadStatus::Unreadable, seEBCDIC},
      {"<a/>", seUTF8, false, TXmlLoadStatus::Unreadable, seUTF8},  // too short to tell
      {"", seUTF8, false, TXmlLoadStatus::Unreadable, seUTF8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    Loaded l(c.bytes);
    EXPECT_EQ(l.doc.ExternalEncoding(), c.encoding);
    EXPECT_EQ(l.result.Encoding, c.detected);
    EXPECT_EQ(l.doc.Root() != nullptr, c.hasRoot);
    EXPECT_EQ(l.result.Status, c.status);
    EXPECT_EQ(l.result.Offset, 0u);
    if (!c.hasRoot) {
      EXPECT_EQ(l.doc.RootNodeCount(), 0);
      EXPECT_TRUE(l.doc.IsEmpty());
    }
  }
}

// The result's offset counts the bytes as given (a byte-order mark, both bytes of a UTF-16 unit,
// a CR of CR LF, a code page's single byte for a two-byte UTF-8 character), the line and column
// the text as read; both go on across the parts of a long text already let go.
TEST(XmlReader, ResultPlacesTheProblemInTheInputAsGiven) {
  using namespace std::string_literals;
  const std::string decl1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  std::string manyLines = "<a>";
  for (int i = 0; i < 20000; ++i) manyLines += "<b/>\n";
  manyLines += "<c>xxxxxxxxxx</a>";
  std::string oneLongLine = "<a>";
  for (int i = 0; i < 25000; ++i) oneLongLine += "<b/>";
  oneLongLine += "</c>";
  struct Case {
    const char* name;
    std::string bytes;
    bool switchEncoding;
    Where where;
    TXmlStringEncoding encoding;
  } const kCases[] = {
      {"UTF-8 with its mark, two-byte characters", "\xEF\xBB\xBF<a>\xC3\xA9\xC3\xA9<b></a>", false,
       {TXmlLoadStatus::Warning, 16, 1, 12}, seUTF8},
      {"UTF-16 LE with its mark", Utf16Le("<a><b></a>", true), false, {TXmlLoadStatus::Warning, 20, 1, 10}, seUTF16LE},
      {"UTF-16 BE, a surrogate pair before", "\xFE\xFF"s + "\0<\0a\0>\xD8\x3D\xDE\x00\0<\0/\0b\0>"s, false,
       {TXmlLoadStatus::Warning, 18, 1, 8}, seUTF16BE},
      {"CR LF line ends", "<a>\r\n<b>\r\n</a>", false, {TXmlLoadStatus::Warning, 13, 3, 4}, seUTF8},
      {"a code page switched to by the declaration", decl1252 + "<a>\xE9\xE9<b></a>", true,
       {TXmlLoadStatus::Warning, decl1252.size() + 11, 1, static_cast<int>(decl1252.size()) + 12}, seAnsi},
      {"many lines, the first ones let go", manyLines, false, {TXmlLoadStatus::Warning, 100019, 20001, 17}, seUTF8},
      {"one long line, its start let go", oneLongLine, false, {TXmlLoadStatus::Warning, 100006, 1, 100007}, seUTF8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Loaded l(c.bytes, c.switchEncoding);
    ExpectWhere(l.result, c.where);
    EXPECT_EQ(l.result.Encoding, c.encoding);
  }
}

// The diagnostics keep their exact words (a user may read them in a trace).
TEST(XmlReader, DiagnosticsInTheirExactWords) {
  struct Case {
    std::string text;
    std::vector<std::string> said;
  } const kCases[] = {
      {"<svg a='1'  b=2\n c=\"3\">",
       {"unknown encoding", "non-default chardata at line 1 (pos 12)", "quote char expected at pos 14",
        "stream terminated prematurely at pos 23"}},
      {"<a><b><c/></a><d/></a>", {"unknown encoding", "begin and end tag mismatch: \"b\" and \"a\" at line 1 (pos 13)"}},
      {"<a/></b><c/>", {"unknown encoding", "unsupported tag (\"b\") at pos 6"}},
      {"<a/><!FOO x><c/>", {"unknown encoding", "illegal tag (\"!FOO x\") at pos 6", "illegal tag (\"!FOO x\") at pos 6"}},
      {"<a><b><?xml version=\"1.0\"?><c/></b></a>",
       {"unknown encoding", "illegal tag (\"?xml\") at pos 11",
        "level mismatch between subnode \"b\" and endnode \"nil\" at line 1 (pos 11)", "unsupported tag (\"b\") at pos 33"}},
      {"<a x=\"1\"", {"unknown encoding", "illegal end tag (\"a\") at line 1 (streampos 8)"}},
      {"<a/>", {"stream terminated prematurely at pos 0"}},
      {"Lo\xA7\x94\x89\x95\x87\x40", {"unsupported encoding (ebcdic)"}},
      {std::string("\0\0\0<\0\0\0s", 8), {"unsupported encoding (utf-32BE)"}},
      {std::string("<\0\0\0s\0\0\0", 8), {"unsupported encoding (utf-32)"}},
      {std::string("\xFF\xFE\0\0<\0\0\0", 8), {"unsupported encoding (utf-32)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Loaded l(c.text);
    std::vector<std::string> said;
    for (const Diagnostic& d : l.diagnostics) said.push_back(d.text);
    EXPECT_EQ(said, c.said);
  }
}

TEST(XmlReader, LineEndsFoldToLfAndComeBackInTheDocumentStyle) {
  // A CR LF pair split by the 256-byte chunk border must still give one line end.
  std::string split = "<svg><title>";
  split += std::string(256 - split.size() - 1, 'x') + "\r\n" + "y</title></svg>";
  Loaded l(split);
  const std::string value = l.doc.Root()->NodeByName("title")->Value();
  EXPECT_EQ(value, std::string(256 - 13, 'x') + "\r\ny");

  struct Case {
    std::string text;
    TXmlEolStyle eol;
    std::string value;
  } const kCases[] = {
      {"a\r\nb", esCRLF, "a\r\nb"}, {"a\rb", esCRLF, "a\r\nb"},   {"a\nb", esCRLF, "a\r\nb"},
      {"a\r\r\nb", esCRLF, "a\r\n\r\nb"}, {"a\r\nb", esLF, "a\nb"}, {"a\r\nb", esCR, "a\rb"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Loaded doc("<text>" + c.text + "</text>");
    doc.doc.EolStyle = c.eol;
    EXPECT_EQ(doc.doc.Root()->Value(), c.value);
  }
}

TEST(XmlReader, ValuesReplaceTheFiveNamesAndCharacterNumbersOnly) {
  struct Case {
    const char* raw;
    const char* value;
  } const kCases[] = {
      {"&amp;", "&"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&#65;&#x41;&#X42;", "AAB"},
      {"&#233;", "\xC3\xA9"},
      {"&#x20AC;", "\xE2\x82\xAC"},
      {"&ns_svg;", "&ns_svg;"},          // declared in a DOCTYPE: not expanded
      {"&AMP;", "&AMP;"},                // the names are case-sensitive
      {"&#65536;", "&#65536;"},          // beyond 16 bits: left alone
      {"&#x1F600;", "&#x1F600;"},
      {"&#;&#x;&#1a;", "&#;&#x;&#1a;"},
      {"a & b", "a & b"},                // no ";" at all
      {"&a &amp;", "&a &"},              // another "&" before the ";"
      {"x&amp", "x&amp"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.raw);
    Loaded l(std::string("<svg a=\"") + c.raw + "\">" + c.raw + "</svg>");
    EXPECT_EQ(l.doc.Root()->AttributeValueByName("a"), c.value);
    EXPECT_EQ(l.doc.Root()->Value(), c.value);
  }
}

TEST(XmlReader, ATextFullOfAmpersandsReadsInOnePass) {
  // Each "&" once looked for its ";" through the whole rest of the text.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "&a";
  Loaded l("<svg>" + text + "&amp;</svg>");
  EXPECT_EQ(l.doc.Root()->Value(), text + "&");
}

TEST(XmlReader, KeepsLeadingBlanksOfATextAndDropsTrailingOnes) {
  Loaded l("<svg>\n  <t>  word  </t>  \n  <u>   </u></svg>");
  const TXmlNode* root = l.doc.Root();
  EXPECT_EQ(root->NodeByName("t")->Value(), "  word");
  EXPECT_EQ(root->NodeByName("u")->NodeCount(), 0);  // blanks only: no text node
  EXPECT_EQ(Shape(l.doc), "0:svg[0:t[2:Text'  word'] 0:u]");
}

TEST(XmlReader, AttributesKeepTheirRawTextAndQuoteStyle) {
  Loaded l("<svg a='x \"y\"'  b = \"1\"\n c=\"multi\nline\" d=e f=\"2\">");
  const TXmlElement* root = l.doc.Root();
  ASSERT_EQ(root->AttributeCount(), 5);
  EXPECT_EQ(root->Attributes(0)->ValueNode()->QuoteStyle(), qsApos);
  EXPECT_EQ(root->Attributes(0)->Value(), "x \"y\"");
  EXPECT_EQ(root->Attributes(1)->Name(), "b");
  EXPECT_EQ(root->Attributes(2)->Value(), "multi\r\nline");
  EXPECT_EQ(root->Attributes(3)->Name(), "d");
  EXPECT_EQ(root->Attributes(3)->Value(), "");  // no quote: empty value, reading goes on
  EXPECT_EQ(root->Attributes(4)->Name(), "e f");  // ... with the next name up to its "="
  EXPECT_EQ(root->Attributes(4)->Value(), "2");
  // The hints about the blanks do not count; the first warning is the missing quote at "e"
  // (line 3), but the input ending inside the start tag is a failure, and decides.
  ExpectWhere(l.result, {TXmlLoadStatus::Failure, 50, 3, 17});
  EXPECT_EQ(root->AttributeValueByName("E F"), "2");
  EXPECT_EQ(root->DirectNodeCount(), 5);
}

TEST(XmlReader, NodeByNameFindsTheAttributeBeforeAChildOfTheSameName) {
  Loaded l("<svg TITLE=\"attr\"><title>child</title></svg>");
  const TXmlNode* found = l.doc.Root()->NodeByName("title");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ElementType(), xeAttribute);
  EXPECT_EQ(found->Value(), "attr");
  EXPECT_EQ(l.doc.Root()->NodeByName("missing"), nullptr);
  EXPECT_EQ(l.doc.Root()->Nodes(99), nullptr);
  EXPECT_EQ(l.doc.RootNode(-1), nullptr);
}

TEST(XmlReader, NamesCompareWithoutLetterCaseBeyondAscii) {
  Loaded l("<svg \xC3\x84rger=\"1\"><\xC3\x9C" "ber>2</\xC3\x9C" "ber></svg>");
  EXPECT_EQ(l.doc.Root()->AttributeValueByName("\xC3\xA4RGER"), "1");
  ASSERT_NE(l.doc.Root()->NodeByName("\xC3\xBC" "ber"), nullptr);
}

TEST(XmlReader, AnUnclosedChildEndsAtItsParentsEndTag) {
  Loaded l("<a><b><c/></a><d/></a>");
  EXPECT_EQ(Shape(l.doc), "0:a[0:b[0:c] 0:d]");
  ExpectWhere(l.result, {TXmlLoadStatus::Warning, 13, 1, 14});  // at the ">" of "</a>"
  const auto* b = static_cast<const TXmlContainerNode*>(l.doc.Root()->Nodes(0));
  EXPECT_EQ(b->NodeClosingStyle(), ncFull);
  EXPECT_EQ(static_cast<const TXmlContainerNode*>(b->Nodes(0))->NodeClosingStyle(), ncClose);
}

TEST(XmlReader, StopsAtMarkupItCannotPlace) {
  struct Case {
    const char* text;
    const char* shape;
    Where where;
  } const kCases[] = {
      // a stray end tag at document level ends the whole parse
      {"<a/></b><c/>", "0:a", {TXmlLoadStatus::Warning, 6, 1, 7}},
      {"<a/><!FOO x><c/>", "0:a", {TXmlLoadStatus::Failure, 6, 1, 7}},
      {"<a/><![INCLUDE[x]]><c/>", "0:a", {TXmlLoadStatus::Failure, 6, 1, 7}},
      // a declaration inside an element ends it and the ones around it; the rest is read at
      // document level
      {"<a><b><?xml version=\"1.0\"?><c/></b></a>", "0:a[0:b] | 2:Text'version=\"1.0\"?>' | 0:c",
       {TXmlLoadStatus::Warning, 11, 1, 12}},
      {"<a>text", "0:a[2:Text'text']", {TXmlLoadStatus::Failure, 7, 1, 8}},
      {"<a><b>", "0:a[0:b]", {TXmlLoadStatus::Failure, 6, 1, 7}},
      {"<a x=\"1\"", "0:a[1:x=1]", {TXmlLoadStatus::Warning, 8, 1, 9}},
      {"<a/ >", "0:a | 2:Text'>'", {TXmlLoadStatus::Warning, 3, 1, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Loaded l(c.text);
    EXPECT_EQ(Shape(l.doc), c.shape);
    ExpectWhere(l.result, c.where);
    // The same without anyone listening to the diagnostics.
    TXmlDocument quiet;
    ExpectWhere(quiet.LoadFromStream(c.text), c.where);
  }
}

TEST(XmlReader, ReadsCommentsCDataAndInstructions) {
  Loaded l("<!--before--><svg><!--inside--><![CDATA[a<b&amp;]]><?pi x &amp; y?></svg><!-- open");
  EXPECT_EQ(l.doc.CommentString(), "before");
  EXPECT_EQ(Shape(l.doc),
            "3:Comment'before' | 0:svg[3:Comment'inside' 4:CData'a<b&amp;' 13:PI'pi x & y'] | 3:Comment''");
  EXPECT_EQ(l.doc.Root()->Value(), "a<b&amp;");
  ExpectWhere(l.result, {TXmlLoadStatus::Warning, 82, 1, 83});  // the open comment, at the input's end

  Loaded inside("<svg><!--only inside--></svg>");
  EXPECT_EQ(inside.doc.CommentString(), "");
}

TEST(XmlReader, ReadsADocTypeWithEntityDeclarations) {
  // As drawing programs write it.
  Loaded l(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
      "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
      "\t<!ENTITY ns_xlink 'http://www.w3.org/1999/xlink'>\n"
      "\t<!ELEMENT svg (#PCDATA)>\n"
      "\t<!-- note -->\n"
      "]>\n"
      "<svg xmlns=\"&ns_svg;\" width=\"5\"/>");
  const TXmlDocType* dt = l.doc.DocType();
  ASSERT_NE(dt, nullptr);
  EXPECT_EQ(dt->Name(), "svg");
  EXPECT_EQ(dt->ExternalID()->RawText(), "PUBLIC");
  EXPECT_EQ(dt->PubIDLiteral()->RawText(), "-//W3C//DTD SVG 1.1//EN");
  EXPECT_EQ(dt->SystemLiteral()->RawText(), "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd");
  ASSERT_EQ(dt->NodeCount(), 4);
  EXPECT_EQ(dt->Nodes(0)->ElementType(), xeDtdEntity);
  EXPECT_EQ(dt->Nodes(0)->Name(), "ns_svg");
  EXPECT_EQ(dt->Nodes(0)->Value(), "\"http://www.w3.org/2000/svg\"");
  EXPECT_EQ(dt->Nodes(1)->Value(), "'http://www.w3.org/1999/xlink'");
  EXPECT_EQ(dt->Nodes(2)->ElementType(), xeDtdElement);
  EXPECT_EQ(dt->Nodes(2)->Value(), "(#PCDATA)");
  EXPECT_EQ(dt->Nodes(3)->ElementType(), xeComment);
  ASSERT_NE(l.doc.Root(), nullptr);
  EXPECT_EQ(l.doc.Root()->Name(), "svg");
  EXPECT_EQ(l.doc.Root()->AttributeValueByName("xmlns"), "&ns_svg;");
  EXPECT_TRUE(l.diagnostics.empty()) << l.diagnostics.front().text;
  EXPECT_EQ(l.result.Status, TXmlLoadStatus::Ok);
}

TEST(XmlReader, EntityDeclarationsKeepBareWordsAndAlwaysMoveOn) {
  // A NUL byte among the words once made the reader spin without consuming input.
  using namespace std::string_literals;
  Loaded l("<!DOCTYPE a [<!ENTITY % pe SYSTEM \0height\0<\"x\">]><a/>"s);
  const TXmlDocType* dt = l.doc.DocType();
  ASSERT_NE(dt, nullptr);
  ASSERT_EQ(dt->NodeCount(), 1);
  EXPECT_EQ(dt->Nodes(0)->Name(), "%");
  EXPECT_EQ(dt->Nodes(0)->Value(), "pe SYSTEM \0height\0< \"x\""s);
  EXPECT_NE(l.doc.Root(), nullptr);
}

// Entity references are kept as written, never expanded: the "billion laughs" text (ten levels of
// ten references each) reads as the few bytes it is.
TEST(XmlReader, EntitiesAreNeverExpandedSoABillionLaughsStaysSmall) {
  std::string text = "<!DOCTYPE svg [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) text += "&lol" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  text += "]><svg width=\"&lol9;\"/>";
  Loaded l(text);
  ASSERT_NE(l.doc.DocType(), nullptr);
  EXPECT_EQ(l.doc.DocType()->NodeCount(), 10);
  ASSERT_NE(l.doc.Root(), nullptr);
  EXPECT_EQ(l.doc.Root()->AttributeValueByName("width"), "&lol9;");
}

// A UTF-16 file whose length is odd: the last half character is dropped, the rest reads.
TEST(XmlReader, Utf16OfOddLengthReadsUpToItsLastWholeCharacter) {
  const std::string ascii = "<svg width=\"5\"/>";
  std::string utf16 = "\xFF\xFE";
  for (char c : ascii) utf16 += std::string{c, '\0'};
  Loaded l(utf16 + "<");
  ASSERT_NE(l.doc.Root(), nullptr);
  EXPECT_EQ(l.doc.Root()->AttributeValueByName("width"), "5");
}

TEST(XmlReader, DeclaredEncodingAppliesOnlyWhenAsked) {
  const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><svg>caf\xE9 \x80</svg>";
  Loaded asBytes(text, false);
  EXPECT_EQ(asBytes.doc.Root()->Value(), "caf\xE9 \x80");
  EXPECT_EQ(asBytes.doc.ExternalEncoding(), seAnsi);
  EXPECT_EQ(asBytes.doc.ExternalCodepage(), 1252u);

  Loaded converted(text, true);
  EXPECT_EQ(converted.doc.Root()->Value(), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(converted.doc.ExternalEncoding(), seAnsi);
  EXPECT_EQ(converted.doc.ExternalCodepage(), 1252u);
}

TEST(XmlReader, AByteOrderMarkOutweighsTheDeclaredEncoding) {
  // Text converted to UTF-16 often keeps its declaration saying UTF-8; switching to it would
  // read every second byte as a NUL character.
  std::string utf16;
  for (char c : std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg>Caf")) utf16 += std::string{c, '\0'};
  utf16 += std::string("\xE9\0<\0/\0s\0v\0g\0>\0", 14);
  struct Case {
    const char* name;
    std::string bytes;
  } const kCases[] = {
      {"UTF-16 LE with BOM", "\xFF\xFE" + utf16},
      {"UTF-16 LE without BOM", utf16},
      {"UTF-8 with BOM declared windows-1252",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><svg>Caf\xC3\xA9</svg>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Loaded l(c.bytes, true);
    ASSERT_NE(l.doc.Root(), nullptr);
    EXPECT_EQ(l.doc.Root()->Value(), "Caf\xC3\xA9");
  }
}

TEST(XmlReader, TwoByteCodePagesKeepTheirCharactersWhole) {
  // Shift_JIS "\xE3\x81\x82" (hiragana A) and a kanji whose second byte is a backslash; the
  // characters are placed across the 256-byte chunk borders.
  std::string body;
  for (int i = 0; i < 200; ++i) body += "\x82\xA0\x95\x5C";
  Loaded l("<?xml version=\"1.0\" encoding=\"shift_jis\"?><svg>" + body + "</svg>", true);
  ASSERT_NE(l.doc.Root(), nullptr);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "\xE3\x81\x82\xE8\xA1\xA8";
  EXPECT_EQ(l.doc.Root()->Value(), expected);
  EXPECT_EQ(l.doc.ExternalCodepage(), 932u);
}

TEST(XmlReader, SwitchesEncodingInTheMiddleOfALongDocument) {
  // The declaration lies beyond the first chunks (after a long comment); the bytes after it are
  // converted, including those already decoded with the old setting.
  std::string text = "<!--" + std::string(5000, 'c') + "--><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  text += "<svg>" + std::string(300, 'x') + "\xE9</svg>";
  Loaded l(text, true);
  EXPECT_EQ(l.doc.Root()->Value(), std::string(300, 'x') + "\xC3\xA9");
  EXPECT_EQ(l.doc.ExternalCodepage(), 28591u);
}

TEST(XmlReader, MapsDeclaredNamesThroughTheCodePageTable) {
  struct Case {
    const char* name;
    TXmlStringEncoding encoding;
    uint32_t codePage;
  } const kCases[] = {
      {"UTF-8", seUTF8, 65001},         {"", seUTF8, 65001},
      {"utf-16", seUTF16LE, 1200},      {"unicodeFFFE", seUTF16BE, 1201},
      {"ISO-8859-15", seAnsi, 28605},   {"Windows-1250", seAnsi, 1250},
      {"shift_jis", seAnsi, 932},       {"euc-jp", seAnsi, 20932},
      {"iso-2022-jp", seAnsi, 50220},   {"GB18030", seAnsi, 54936},
      {"us-ascii", seAnsi, 20127},      {"klingon", seAnsi, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Loaded l(std::string("<?xml version=\"1.0\" encoding=\"") + c.name + "\"?><svg/>");
    EXPECT_EQ(l.doc.ExternalEncoding(), c.encoding);
    EXPECT_EQ(l.doc.ExternalCodepage(), c.codePage);
  }
  // A parse stopped by a stray end tag keeps what the first bytes said.
  Loaded stopped("<?xml version=\"1.0\" encoding=\"utf-8\"?><svg/></x>");
  EXPECT_EQ(stopped.doc.ExternalEncoding(), seAnsi);
  EXPECT_EQ(stopped.doc.ExternalCodepage(), 0u);
}

TEST(XmlReader, Utf16SurrogatePairsBecomeOneCharacter) {
  std::string bytes = "\xFF\xFE";
  for (char c : std::string_view("<svg>")) bytes += std::string{c, '\0'};
  bytes += std::string("\x3D\xD8\x00\xDE", 4);  // U+1F600
  bytes += std::string("\x00\xD8", 2);          // a high surrogate without its partner
  for (char c : std::string_view("x</svg>")) bytes += std::string{c, '\0'};
  Loaded l(bytes);
  EXPECT_EQ(l.doc.Root()->Value(), "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(XmlReader, DeepNestingStopsAtTheLimitWithTheTreeKept) {
  // 100 000 nested elements: must neither exhaust the stack nor lose what was read.
  const int depth = 100000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<g>";
  for (int i = 0; i < depth; ++i) text += "</g>";
  Loaded l(text);
  ASSERT_NE(l.doc.Root(), nullptr);
  int levels = 0;
  for (const TXmlNode* n = l.doc.Root(); n; n = n->Nodes(0)) ++levels;
  EXPECT_EQ(levels, kXmlMaxDepth + 1);  // the element that would go deeper is kept, empty
  // Just past the ">" of the start tag one level too deep.
  ExpectWhere(l.result, {TXmlLoadStatus::Failure, 3 * (kXmlMaxDepth + 1), 1, 3 * (kXmlMaxDepth + 1) + 1});

  // Just inside the limit everything is read.
  std::string ok;
  for (int i = 0; i < kXmlMaxDepth; ++i) ok += "<g>";
  for (int i = 0; i < kXmlMaxDepth; ++i) ok += "</g>";
  Loaded fine(ok + "<!--end-->");
  EXPECT_EQ(fine.doc.RootNodeCount(), 2);
  EXPECT_EQ(fine.result.Status, TXmlLoadStatus::Ok);
}

TEST(XmlReader, AbortParsingFromTheSinkStopsTheLoad) {
  TXmlDocument doc;
  doc.OnDebugOut = [&doc](const TXmlNode*, TXmlWarnStyle, const std::string&) { doc.AbortParsing = true; };
  doc.LoadFromStream("<?xml version=\"1.0\"?><svg>\n<a x='1'  y='2'/><b/><c/></svg>");
  ASSERT_NE(doc.Root(), nullptr);
  EXPECT_EQ(doc.Root()->NodeByName("c"), nullptr);
  doc.OnDebugOut = nullptr;
  doc.LoadFromStream("<svg><a/><b/><c/></svg>");  // a new load starts afresh
  EXPECT_NE(doc.Root()->NodeByName("c"), nullptr);
}

TEST(XmlDocument, StartsWithOneNamelessElementAndCountsAsEmpty) {
  TXmlDocument doc;
  ASSERT_EQ(doc.RootNodeCount(), 1);
  EXPECT_EQ(doc.RootNode(0)->ElementType(), xeElement);
  EXPECT_TRUE(doc.IsEmpty());
  doc.LoadFromStream("<?xml version=\"1.0\"?><!-- only a comment -->");
  EXPECT_TRUE(doc.IsEmpty());
  doc.LoadFromStream("<?xml version=\"1.0\"?><svg/>");
  EXPECT_FALSE(doc.IsEmpty());
  EXPECT_NE(doc.Declaration(), nullptr);
  EXPECT_EQ(doc.DocType(), nullptr);
}

TEST(XmlDocument, RepeatedTextsReadBackAndAnEditChangesOnlyTheNodeEdited) {
  TXmlDocument doc;
  std::string text = "<svg>";
  for (int i = 0; i < 100; ++i) text += "<rect fill=\"red\" width=\"" + std::to_string(i % 10) + "\"/>";
  doc.LoadFromStream(text + "</svg>");
  TXmlElement* root = doc.Root();
  ASSERT_EQ(root->NodeCount(), 100);
  const std::string_view firstName = root->Nodes(0)->Name();

  // One node renamed and one value changed: the others that held the same texts keep them.
  root->Nodes(3)->SetName("circle");
  root->Nodes(3)->SetAttributeValueByName("fill", "blue");
  // Many new texts afterwards: names read before stay valid.
  for (int i = 10; i < 90; ++i) root->Nodes(i)->SetAttributeValueByName("id", "r" + std::to_string(i));

  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    TXmlNode* node = root->Nodes(i);
    EXPECT_EQ(node->Name(), i == 3 ? "circle" : "rect");
    EXPECT_EQ(node->AttributeValueByName("fill"), i == 3 ? "blue" : "red");
    EXPECT_EQ(node->AttributeValueByName("width"), std::to_string(i % 10));
    EXPECT_EQ(node->AttributeValueByName("id"), i >= 10 && i < 90 ? "r" + std::to_string(i) : "");
  }
  EXPECT_EQ(firstName, "rect");
}

TEST(XmlNode, SettingNamesAndValues) {
  Loaded l("<svg a=\"1\">text</svg>");
  TXmlElement* root = l.doc.Root();
  root->SetAttributeValueByName("A", "x & \"y\"");
  root->SetAttributeValueByName("b", "new");
  EXPECT_EQ(root->AttributeValueByName("a"), "x & \"y\"");
  EXPECT_EQ(root->Attributes(1)->Name(), "b");
  EXPECT_EQ(root->DirectNodeCount(), 2);
  EXPECT_EQ(root->SubNodeCount(), 1);

  root->Nodes(2)->SetName("nope");
  EXPECT_TRUE(l.Said("cannot set name on this type of element"));
  EXPECT_EQ(root->Nodes(2)->Name(), "Text");
  root->SetName("svg2");
  EXPECT_EQ(root->Name(), "svg2");
}

}  // namespace
}  // namespace pictara
