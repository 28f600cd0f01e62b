// The conversion's decisions from request and facts alone: program, command line, working folder,
// the copy and the temporary files with their owners. No file or process is touched, so every
// rule is a row here; convert_test.cpp runs the same rules with the real converters.
#include "render/convert_plan.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "settings/settings.h"

namespace pictara {
namespace {

const std::string kRsvg = "/c/rsvg/rsvg-convert";
const std::string kMagick = "/c/im/convert";
const std::string kInkscape = "/c/ink/inkscape";

// A drawing with a short name, a free output name, and the drawing's own size 200 x 100.
TConvertFacts Facts(const std::string& program, Size natural = {200, 100}) {
  TConvertFacts f;
  f.Input = "/d/in.svg";
  f.Program = program;
  f.ProgramExists = true;
  f.ShortInput = "/d/IN~1.SVG";
  f.Output = "/t/svg1.png";
  f.Natural = natural;
  return f;
}

TConvertRequest Request(TConverter converter, Size box, bool dontEnlarge = false) {
  TConvertRequest r;
  r.FileName = "/d/in.svg";
  r.Box = box;
  r.Converter = converter;
  r.DontEnlarge = dontEnlarge;
  return r;
}

TEST(PlanConversion, CommandLines) {
  struct Case {
    const char* name;
    TConverter converter;
    Size box;
    bool dontEnlarge;
    Size natural;
    const char* arguments;
    // The PNG the converter is asked for (a BMP, or no size given: unknown).
    Size raster;
  };
  const Case kCases[] = {
      {"rsvg: fits the box", TConverter::Rsvg, {800, 800}, false, {200, 100}, " /d/IN~1.SVG -w 800 -h 400 -a -o /t/svg1.png", {800, 400}},
      {"rsvg: not enlarged", TConverter::Rsvg, {800, 800}, true, {200, 100}, " /d/IN~1.SVG -w 200 -h 100 -a -o /t/svg1.png", {200, 100}},
      {"rsvg: shrunk despite don't-enlarge", TConverter::Rsvg, {100, 100}, true, {200, 100},
       " /d/IN~1.SVG -w 100 -h 50 -a -o /t/svg1.png", {100, 50}},
      {"rsvg: huge declaration capped", TConverter::Rsvg, {0, 0}, false, {20000, 10000},
       " /d/IN~1.SVG -w 5000 -h 2500 -a -o /t/svg1.png", {5000, 2500}},
      {"rsvg: no size, no box", TConverter::Rsvg, {0, 0}, false, {0, 0}, " /d/IN~1.SVG -o /t/svg1.png", {0, 0}},
      {"rsvg: no size, the box is the render size", TConverter::Rsvg, {640, 480}, false, {0, 0},
       " /d/IN~1.SVG -w 640 -h 480 -a -o /t/svg1.png", {640, 480}},
      {"ImageMagick gets the box itself", TConverter::ImageMagick, {800, 800}, true, {200, 100},
       " -resize 800x800 /d/IN~1.SVG /t/svg1.png", {0, 0}},
      {"ImageMagick without box", TConverter::ImageMagick, {0, 0}, false, {200, 100}, " /d/IN~1.SVG /t/svg1.png", {0, 0}},
      {"Inkscape with a box", TConverter::Inkscape, {800, 800}, false, {200, 100}, " /d/IN~1.SVG -e=/t/svg1.png -w800 -h400 -z", {800, 400}},
      {"Inkscape, size unknown: the box", TConverter::Inkscape, {300, 200}, false, {0, 0},
       " /d/IN~1.SVG -e=/t/svg1.png -w300 -h200 -z", {300, 200}},
      {"Inkscape without a box: its own size", TConverter::Inkscape, {0, 0}, false, {200, 100}, " /d/IN~1.SVG -e=/t/svg1.png -z", {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string program = c.converter == TConverter::ImageMagick ? kMagick
                                : c.converter == TConverter::Inkscape  ? kInkscape
                                                                       : kRsvg;
    const TConvertPlan plan = PlanConversion(Request(c.converter, c.box, c.dontEnlarge), Facts(program, c.natural), TSettings{});
    ASSERT_TRUE(plan.Runs);
    EXPECT_EQ(plan.Program, program);
    EXPECT_EQ(plan.WorkingFolder, ExtractFilePath(program));
    EXPECT_EQ(plan.Arguments, c.arguments);
    EXPECT_EQ(plan.Output, "/t/svg1.png");
    EXPECT_EQ(plan.Natural, c.natural);
    EXPECT_EQ(plan.Raster, c.raster);
    // Only rsvg-convert, given a size, is read while it writes (it writes its file once).
    EXPECT_EQ(plan.FollowOutput, c.converter == TConverter::Rsvg && c.raster.IsPositive());
    EXPECT_TRUE(plan.CopyTo.empty());
    EXPECT_TRUE(plan.Temporaries.empty());
  }
}

// A name without a short form: rsvg-convert with its helper reads a copy (deleted after the run),
// without the helper it and ImageMagick get the name quoted, Inkscape the name in full; names
// with blanks are quoted wherever they appear.
TEST(PlanConversion, NameWithoutShortForm) {
  struct Case {
    const char* name;
    TConverter converter;
    bool helper;
    const char* arguments;
    bool copied;
  };
  const Case kCases[] = {
      {"rsvg with helper works on a copy", TConverter::Rsvg, true, " /t/svg2.svg -o \"/t t/svg1.png\"", true},
      {"rsvg without helper: the quoted name", TConverter::Rsvg, false, " \"/d/with blank.svg\" -o \"/t t/svg1.png\"", false},
      {"ImageMagick never copies", TConverter::ImageMagick, true, " \"/d/with blank.svg\" \"/t t/svg1.png\"", false},
      {"Inkscape: the name in full", TConverter::Inkscape, true, " \"/d/with blank.svg\" -e=\"/t t/svg1.png\" -z", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TConvertFacts facts = Facts(kRsvg, {0, 0});
    facts.Input = "/d/with blank.svg";
    facts.ShortInput.reset();
    facts.CopyName = "/t/svg2.svg";
    facts.Output = "/t t/svg1.png";
    TConvertRequest request = Request(c.converter, {0, 0});
    request.UseRSVGHelper = c.helper;
    const TConvertPlan plan = PlanConversion(request, facts, TSettings{});
    ASSERT_TRUE(plan.Runs);
    EXPECT_EQ(plan.Arguments, c.arguments);
    if (c.copied) {
      EXPECT_EQ(plan.CopyFrom, "/d/with blank.svg");
      EXPECT_EQ(plan.CopyTo, "/t/svg2.svg");
      EXPECT_EQ(plan.Temporaries, (std::vector<TPlannedTemp>{{"/t/svg2.svg", TTempOwner::Run}}));
    } else {
      EXPECT_TRUE(plan.CopyFrom.empty() && plan.CopyTo.empty());
      EXPECT_TRUE(plan.Temporaries.empty());
    }
  }
}

TEST(PlanConversion, AdditionalArgumentsComeFirstAndOnlyForTheirConverter) {
  TSettings settings;
  settings.RSVGAdditionalCmd = "-b white";
  settings.ImageMagicAdditionalCmd = "-background none";
  struct Case {
    TConverter converter;
    const char* program;
    const char* arguments;
  };
  const Case kCases[] = {
      {TConverter::Rsvg, "/c/rsvg/rsvg-convert", " -b white /d/IN~1.SVG -w 400 -h 200 -a -o /t/svg1.png"},
      {TConverter::ImageMagick, "/c/im/convert", " -background none -resize 400x400 /d/IN~1.SVG /t/svg1.png"},
      {TConverter::Inkscape, "/c/ink/inkscape", " /d/IN~1.SVG -e=/t/svg1.png -w400 -h200 -z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(PlanConversion(Request(c.converter, {400, 400}), Facts(c.program), settings).Arguments, c.arguments);
  }
}

// A window of the drawing at a scale: the whole drawing scaled without -a, the window cut out with
// negative offsets in the "=" form; the box and don't-enlarge play no part. Other converters
// cannot render a part: nothing runs.
TEST(PlanConversion, RegionAtAScale) {
  TSettings settings;
  settings.RSVGAdditionalCmd = "-b white";
  TConvertRequest request = Request(TConverter::Rsvg, {800, 800}, true);
  request.Region = TConvertRegion{{6400, 3200}, {1200, 800}, {640, 480}};
  const TConvertPlan plan = PlanConversion(request, Facts(kRsvg), settings);
  ASSERT_TRUE(plan.Runs);
  EXPECT_EQ(plan.Arguments,
            " -b white /d/IN~1.SVG -w 6400 -h 3200 --left=-1200 --top=-800 --page-width=640 --page-height=480 -o "
            "/t/svg1.png");
  EXPECT_FALSE(plan.Raster.IsPositive()) << "a part of the drawing is no load's picture";
  EXPECT_FALSE(plan.FollowOutput);
  request.Region = TConvertRegion{{300, 150}, {0, 0}, {300, 150}};
  EXPECT_EQ(PlanConversion(request, Facts(kRsvg), TSettings{}).Arguments,
            " /d/IN~1.SVG -w 300 -h 150 --left=0 --top=0 --page-width=300 --page-height=150 -o /t/svg1.png");
  for (TConverter other : {TConverter::ImageMagick, TConverter::Inkscape}) {
    request.Converter = other;
    EXPECT_FALSE(PlanConversion(request, Facts(kMagick), settings).Runs);
  }
}

// No program: nothing runs, and the unpacked ZIP entry is still the plan's to delete.
TEST(PlanConversion, NothingToRunKeepsTheUnpackedDrawingOwned) {
  struct Case {
    const char* name;
    std::string program;
    bool exists;
  };
  const Case kCases[] = {{"no program configured", "", false}, {"program missing", kRsvg, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TConvertFacts facts = Facts(c.program);
    facts.ProgramExists = c.exists;
    facts.Unpacked = "/t/svg3.svg";
    const TConvertPlan plan = PlanConversion(Request(TConverter::Rsvg, {0, 0}), facts, TSettings{});
    EXPECT_FALSE(plan.Runs);
    EXPECT_EQ(plan.Temporaries, (std::vector<TPlannedTemp>{{"/t/svg3.svg", TTempOwner::Input}}));
  }
  TConvertFacts packed = Facts(kRsvg);
  packed.Unpacked = "/t/svg3.svg";
  packed.Input = packed.Unpacked;
  const TConvertPlan plan = PlanConversion(Request(TConverter::Rsvg, {0, 0}), packed, TSettings{});
  ASSERT_TRUE(plan.Runs);
  EXPECT_EQ(plan.Temporaries, (std::vector<TPlannedTemp>{{"/t/svg3.svg", TTempOwner::Input}}));
}

TEST(PlanConversion, WaitAndPriorityFromRequestAndSettings) {
  struct Case {
    int32_t timeOutSec;
    bool highPriority, responsive;
    uint32_t timeoutMs;
    TProcessPriority priority;
  };
  constexpr Case kCases[] = {
      {0, true, true, 0, TProcessPriority::High},
      {3, false, false, 3000, TProcessPriority::Normal},
      {-1, true, true, 4294966296u, TProcessPriority::High},  // formed in 32 bits: a very long, finite wait
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.timeOutSec);
    TSettings settings;
    settings.TimeOutSec = c.timeOutSec;
    settings.HighPriority = c.highPriority;
    settings.ResponsiveWait = c.responsive;
    const TConvertRequest request = ConvertRequestFor("/d/in.svg", {0, 0}, false, settings);
    const TConvertPlan plan = PlanConversion(request, Facts(kRsvg), settings);
    EXPECT_EQ(plan.TimeoutMs, c.timeoutMs);
    EXPECT_EQ(plan.Priority, c.priority);
    EXPECT_EQ(plan.ResponsiveWait, c.responsive);
  }
  // A background conversion asks for its own priority.
  TConvertRequest background = Request(TConverter::Rsvg, {0, 0});
  background.Priority = TProcessPriority::BelowNormal;
  EXPECT_EQ(PlanConversion(background, Facts(kRsvg), TSettings{}).Priority, TProcessPriority::BelowNormal);
}

TEST(ConvertRequestFor, RendererFromTheSettings) {
  struct Case {
    bool magick, inkscape;
    TConverter expected;
  };
  constexpr Case kCases[] = {
      {false, false, TConverter::Rsvg},
      {true, false, TConverter::ImageMagick},
      {false, true, TConverter::Inkscape},
      {true, true, TConverter::Inkscape},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.magick << c.inkscape);
    TSettings settings;
    settings.UseImageMagick = c.magick;
    settings.UseInkscape = c.inkscape;
    settings.UseRSVGHelper = false;
    const TConvertRequest r = ConvertRequestFor("/d/x.svg", {10, 20}, true, settings);
    EXPECT_EQ(r.Converter, c.expected);
    EXPECT_FALSE(r.UseRSVGHelper);
    EXPECT_TRUE(r.DontEnlarge);
    EXPECT_EQ(r.Box, (Size{10, 20}));
    EXPECT_FALSE(r.Region);
  }
}

}  // namespace
}  // namespace pictara
