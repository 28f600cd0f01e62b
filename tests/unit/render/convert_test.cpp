// ConvertSvg with the real converters (Debian's rsvg-convert and ImageMagick convert), and with a
// few system services replaced where the system cannot show a case on demand: no short name, a
// failing copy, a temporary folder with a blank, long network names.
#include "render/convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "platform/png_simple.h"
#include "render/temp_name.h"
#include "settings/settings.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;

// Each fixture name below is appended directly to this prefix, so the folder given by the build's
// PICTARA_FIXTURES must be followed by the slash here.
const std::string kFixtures = PICTARA_FIXTURES "/convert/";
// The run's working directory is expected to be this program's folder, so
// RenderSizeAndCommandLines checks for "/usr/bin/" for both converters.
const std::string kRsvg = "/usr/bin/rsvg-convert";
const std::string kMagick = "/usr/bin/convert";  // /usr/local/bin/convert is not ImageMagick here

// Width and height of a PNG or BMP file; (0, 0) when it is neither.
Size RasterSize(const std::string& name) {
  // Only the first 64 bytes are read. A PNG's height ends at byte 23 and a BMP's at byte 25, so
  // anything shorter than 26 bytes cannot hold either header and gives (0, 0).
  const auto bytes = ReadFileBytes(name, 64);
  if (!bytes || bytes->size() < 26) return {};
  // Each byte goes through unsigned char before widening, so a byte above 0x7F is not
  // sign-extended and cannot spill into the higher bits when shifted.
  auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>((*bytes)[i])); };
  // After the PNG signature, the IHDR chunk is always first, with its width at offset 16 and its
  // height at offset 20, both big-endian.
  if (bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    auto be = [&](size_t i) { return static_cast<int32_t>(u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3)); };
    return {be(16), be(20)};
  }
  // A BMP with an info header stores a little-endian width at offset 18 and height at offset 22. A
  // negative height marks rows stored top-down, so abs gives the row count either way: a height of
  // -100 gives 100.
  if (bytes->compare(0, 2, "BM") == 0) {
    auto le = [&](size_t i) { return static_cast<int32_t>(u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24); };
    return {le(18), std::abs(le(22))};
  }
  return {};
}

// The real system, watched: every run is recorded; single services can be replaced.
class TWatchedServices : public TConvertServices {
 public:
  // One entry per RunAndWait call, taken from its arguments before anything is started, so command
  // lines can be checked even when runConverter is false.
  struct Run {
    std::string program, parameters, directory;
    TShowMode showMode;
    bool highPriority;
    uint32_t timeoutMs;
  };
  std::vector<Run> runs;
  // Each CopyFileOver call as (from, to), in call order, recorded even when copyFails makes the
  // copy fail.
  std::vector<std::pair<std::string, std::string>> copies;

  // By default every name has a short form. A test replaces this predicate to pick the names for
  // which ShortPathName answers nullopt.
  std::function<bool(const std::string&)> hasNoShortName = [](const std::string&) { return false; };
  std::string tempFolder;                // empty: the real one
  std::string pluginFolder;              // empty: the real one
  // When set, every copy fails after being recorded, so no copy file is ever made.
  bool copyFails = false;
  // When set, every WriteFileBytes through these services fails without touching the disk.
  // UnpackFailureThrowsAfterCleaningUp uses this to make unpacking a ZIP entry fail.
  bool writeFails = false;
  // When set, LongName passes names through AddLongPathPrefix, which prefixes only names longer
  // than 255 UTF-16 units (see the AddLongPathPrefix test).
  bool prefixLongNames = false;          // as on Windows
  // Consulted only by CopyFileOver. The recorded pair keeps the asked-for name, while the bytes
  // come from the mapped real file.
  std::map<std::string, std::string> copySources;  // names only this test knows -> real files
  // When false, RunAndWait records the call and returns 0 without starting anything. No output
  // appears, so the conversion's result is empty.
  bool runConverter = true;              // false: record only

  // Without prefixLongNames this is the identity, unlike the base service, so long names stay
  // unchanged on this system unless a test asks.
  std::string LongName(const std::string& name) override {
    return prefixLongNames ? AddLongPathPrefix(name) : name;
  }
  std::string TempFolder() override {
    return tempFolder.empty() ? TConvertServices::TempFolder() : tempFolder;
  }
  std::string PluginFolder() override {
    return pluginFolder.empty() ? TConvertServices::PluginFolder() : pluginFolder;
  }
  // Every caller is expected to ask with a 260-character buffer. The failure of this expectation
  // shows up in whichever test made the call.
  std::optional<std::string> ShortPathName(const std::string& name, size_t bufferChars) override {
    EXPECT_EQ(bufferChars, 260u);
    if (hasNoShortName(name)) return std::nullopt;
    return TConvertServices::ShortPathName(name, bufferChars);
  }
  // The pair is recorded before the failure check and before the source mapping, so tests see the
  // name the conversion asked for even when the copy fails.
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    copies.emplace_back(from, to);
    if (copyFails) return false;
    const auto known = copySources.find(from);
    return TConvertServices::CopyFileOver(known == copySources.end() ? from : known->second, to);
  }
  // The && short-circuits, so with writeFails set the real write is never attempted.
  bool WriteFileBytes(const std::string& name, std::string_view data) override {
    return !writeFails && TConvertServices::WriteFileBytes(name, data);
  }
  // Only runs go through here. StartConversion's runs are not recorded, which
  // StartedConversionIsWaitedForOrEnded relies on.
  int32_t RunAndWait(const std::string& program, const std::string& parameters,
                     const std::string& directory, TShowMode showMode, bool highPriority,
                     uint32_t timeoutMs, TRunControl* control) override {
    runs.push_back({program, parameters, directory, showMode, highPriority, timeoutMs});
    if (!runConverter) return 0;
    return TConvertServices::RunAndWait(program, parameters, directory, showMode, highPriority,
                                        timeoutMs, control);
  }
};

// Every case runs with its own temporary folder and leaves no file of ours in it.
class ConvertTest : public testing::Test {
 protected:
  // The process id and the test name make the folder unique per process and per case. remove_all
  // clears anything a crashed earlier run with the same name left behind.
  void SetUp() override {
    // temp_directory_path is read before TMPDIR is changed below, so dir_ lies in the system's own
    // temporary folder, not inside itself.
    dir_ = fs::temp_directory_path() /
           ("pictara_convert_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    tmp_ = dir_ / "tmp";
    work_ = dir_ / "work";
    fs::create_directories(tmp_);
    fs::create_directories(work_);
    // TMPDIR is saved, then pointed at tmp_, so the conversion's temporary files land where the
    // regexes built from Tmp() expect them and where TearDown looks for leftovers.
    if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    // Rows that test program choice or failures overwrite these paths. Each TEST_F starts again
    // from these defaults.
    settings_.RSVGPath = kRsvg;
    settings_.ImageMagickPath = kMagick;
  }

  // The leftover check has to run before remove_all, or files left by the conversion would vanish
  // unnoticed. TMPDIR is restored even when it was unset before.
  void TearDown() override {
    ExpectNoFilesOfOurs(tmp_);
    if (oldTmp_) ::setenv("TMPDIR", oldTmp_->c_str(), 1); else ::unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  // The pattern matches "svg", digits, a dot and any extension, which is the form NewTempFileName
  // gives. The search is recursive, so subfolders such as "with blank/" are covered too.
  static void ExpectNoFilesOfOurs(const fs::path& folder) {
    static const std::regex ours(R"(svg[0-9]+\..*)");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      EXPECT_FALSE(std::regex_match(entry.path().filename().string(), ours))
          << "left behind: " << entry.path();
    }
  }

  // The trailing slash lets file names be appended directly and matches the folder form
  // ExtractFilePath returns.
  std::string Tmp() const { return tmp_.string() + "/"; }
  std::string Work() const { return work_.string() + "/"; }

  // A converter script in the work folder.
  std::string Script(const std::string& name, const std::string& body) {
    // Each script is a POSIX sh body behind a shebang. chmod 0755 makes it runnable as a
    // converter.
    const std::string file = Work() + name;
    EXPECT_TRUE(WriteFileBytes(file, "#!/bin/sh\n" + body + "\n"));
    ::chmod(file.c_str(), 0755);
    return file;
  }

  // The natural size starts at -1, so a case where the conversion never filled it differs from a
  // reported 0.
  struct Result {
    std::string output;
    int32_t naturalWidth = -1, naturalHeight = -1;
    Size size;
  };

  // The request for these switches, the rest from the settings.
  TConvertRequest Request(const std::string& file, Size requested, bool useMagick = false, bool useHelper = true,
                          bool useInkscape = false, bool dontEnlarge = false) const {
    // ConvertRequestFor takes the converter and helper choice from the settings. Both are
    // overwritten here, so a row's switches win over settings_.
    TConvertRequest request = ConvertRequestFor(file, requested, dontEnlarge, settings_);
    request.Converter = ConverterFor(useMagick, useInkscape);
    request.UseRSVGHelper = useHelper;
    return request;
  }

  // Convert measures the output, then deletes it. Every row therefore leaves nothing for
  // ExpectNoFilesOfOurs. When there is no output, size stays (0, 0).
  Result Convert(const std::string& file, Size requested, bool useMagick = false,
                 bool useHelper = true, bool useInkscape = false, bool dontEnlarge = false) {
    Result r;
    const TConvertResult converted =
        ConvertSvg(Request(file, requested, useMagick, useHelper, useInkscape, dontEnlarge), settings_, services_);
    r.output = converted.Output;
    r.naturalWidth = converted.Natural.width;
    r.naturalHeight = converted.Natural.height;
    if (!r.output.empty()) {
      r.size = RasterSize(r.output);
      DeleteFileName(r.output);  // the caller owns the result
    }
    return r;
  }

  fs::path dir_, tmp_, work_;
  std::optional<std::string> oldTmp_;
  TSettings settings_;
  TWatchedServices services_;
};

// Worked row: nosize.svg is drawn 50 x 30. In a 640 x 480 box, rsvg-convert gets -w 640 -h 480 -a,
// and -a keeps the drawing's proportions. The width limits (640/50 = 12.8 < 480/30 = 16), giving
// 640 x 384.
TEST_F(ConvertTest, RenderSizeAndCommandLines) {
  struct Case {
    const char* name;
    const char* file;
    Size requested;
    bool magick, dontEnlarge;
    Size natural;
    const char* arguments;  // %in and %out stand for the two names
    Size output;
  };
  const Case kCases[] = {
      {"fits the box", "rect200x100.svg", {800, 800}, false, false, {200, 100},
       " %in -w 800 -h 400 -a -o %out", {800, 400}},
      {"not enlarged", "rect200x100.svg", {800, 800}, false, true, {200, 100},
       " %in -w 200 -h 100 -a -o %out", {200, 100}},
      {"shrunk despite don't-enlarge", "rect200x100.svg", {100, 100}, false, true, {200, 100},
       " %in -w 100 -h 50 -a -o %out", {100, 50}},
      {"huge declaration capped", "huge20000x10000.svg", {0, 0}, false, false, {20000, 10000},
       " %in -w 5000 -h 2500 -a -o %out", {5000, 2500}},
      {"no size, no box", "nosize.svg", {0, 0}, false, false, {0, 0}, " %in -o %out", {50, 30}},
      {"no size: the box is the render size", "nosize.svg", {640, 480}, false, false, {0, 0},
       " %in -w 640 -h 480 -a -o %out", {640, 384}},
      {"gzip passed unchanged", "gzipped.svgz", {0, 0}, false, false, {200, 100},
       " %in -w 200 -h 100 -a -o %out", {200, 100}},
      {"ImageMagick gets the box", "rect200x100.svg", {800, 800}, true, true, {200, 100},
       " -resize 800x800 %in %out", {800, 400}},
      {"ImageMagick without box", "rect200x100.svg", {0, 0}, true, false, {200, 100},
       " %in %out", {200, 100}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // services_ lives for the whole test, so the run list must be emptied per row for the size-1
    // check and runs[0] to refer to this row.
    services_.runs.clear();
    const std::string file = kFixtures + c.file;
    const Result r = Convert(file, c.requested, c.magick, true, false, c.dontEnlarge);
    ASSERT_FALSE(r.output.empty());
    EXPECT_EQ(r.naturalWidth, c.natural.width);
    EXPECT_EQ(r.naturalHeight, c.natural.height);
    EXPECT_EQ(r.size, c.output);
    // rsvg-convert is asked for a PNG and ImageMagick for a BMP. Both are named svg<digits> in the
    // test's temporary folder.
    EXPECT_TRUE(std::regex_match(r.output, std::regex(Tmp() + (c.magick ? R"(svg\d+\.bmp)" : R"(svg\d+\.png)"))))
        << r.output;
    ASSERT_EQ(services_.runs.size(), 1u);
    // The expected line is built by putting the real input name and the drawn output name in place
    // of %in and %out, so only the option layout is fixed by the row.
    std::string expected = std::regex_replace(c.arguments, std::regex("%in"), file);
    expected = std::regex_replace(expected, std::regex("%out"), r.output);
    EXPECT_EQ(services_.runs[0].parameters, expected);
    EXPECT_EQ(services_.runs[0].program, c.magick ? kMagick : kRsvg);
    // The working directory is the program's folder with its trailing slash, as ExtractFilePath
    // gives it.
    EXPECT_EQ(services_.runs[0].directory, "/usr/bin/");
    EXPECT_EQ(services_.runs[0].showMode, TShowMode::Hidden);
  }
}

// With both extras set, each converter gets only its own, placed before the input name. The
// resulting picture is still 400 x 200 for both converters.
TEST_F(ConvertTest, AdditionalArgumentsComeFirst) {
  settings_.RSVGAdditionalCmd = "-b white";
  settings_.ImageMagicAdditionalCmd = "-background none";
  const std::string file = kFixtures + "rect200x100.svg";
  const Result rsvg = Convert(file, {400, 400});
  const Result magick = Convert(file, {400, 400}, true);
  ASSERT_EQ(services_.runs.size(), 2u);
  EXPECT_EQ(services_.runs[0].parameters, " -b white " + file + " -w 400 -h 200 -a -o " + rsvg.output);
  EXPECT_EQ(services_.runs[1].parameters, " -background none -resize 400x400 " + file + " " + magick.output);
  EXPECT_EQ(rsvg.size, (Size{400, 200}));
  EXPECT_EQ(magick.size, (Size{400, 200}));
}

// The converter is handed a temporary svg<digits>.svg holding the unpacked entry. That file must
// be gone once ConvertSvg returns.
TEST_F(ConvertTest, ZipPackedDrawingIsUnpackedAndRemoved) {
  // The wanted entry differs in letter case and follows a decoy in a folder; the drawing it
  // holds is 300 x 150, the decoys 50 x 50.
  const Result r = Convert(kFixtures + "Packed.svgz", {0, 0});
  ASSERT_FALSE(r.output.empty());
  EXPECT_EQ(r.naturalWidth, 300);
  EXPECT_EQ(r.naturalHeight, 150);
  EXPECT_EQ(r.size, (Size{300, 150}));
  ASSERT_EQ(services_.runs.size(), 1u);
  // No additional arguments are set, so the first word of the rsvg-convert tail is the input name.
  const std::string input = SplitCommandLineTail(services_.runs[0].parameters).at(0);
  EXPECT_TRUE(std::regex_match(input, std::regex(Tmp() + R"(svg\d+\.svg)"))) << input;
  EXPECT_FALSE(PathExists(input));
}

// When no entry matches, nothing is unpacked and the original name goes to the converter. The run
// still happens even though it produces nothing.
TEST_F(ConvertTest, ZipWithoutTheEntryIsPassedAsItIs) {
  const std::string file = kFixtures + "NoEntry.svgz";
  const Result r = Convert(file, {0, 0});
  EXPECT_TRUE(r.output.empty());  // rsvg-convert cannot read a ZIP archive
  ASSERT_EQ(services_.runs.size(), 1u);
  EXPECT_EQ(SplitCommandLineTail(services_.runs[0].parameters).at(0), file);
}

// The file is copied into the work folder under a name with a blank. Only that name is reported as
// having no short form.
TEST_F(ConvertTest, NameWithoutShortForm) {
  const std::string file = Work() + "with blank.svg";
  ASSERT_TRUE(CopyFileOver(kFixtures + "rect200x100.svg", file));
  services_.hasNoShortName = [&](const std::string& name) { return name == file; };
  struct Case {
    const char* name;
    bool magick, helper;
    bool copied;
  };
  const Case kCases[] = {
      {"rsvg-convert with helper works on a copy", false, true, true},
      {"rsvg-convert without helper gets the quoted name", false, false, false},
      {"ImageMagick never copies", true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    services_.runs.clear();
    services_.copies.clear();
    const Result r = Convert(file, {400, 400}, c.magick, c.helper);
    EXPECT_EQ(r.size, (Size{400, 200}));
    ASSERT_EQ(services_.runs.size(), 1u);
    // ImageMagick's tail starts with "-resize 400x400", so its input is the third word. For
    // rsvg-convert the input comes first.
    const std::string input = SplitCommandLineTail(services_.runs[0].parameters).at(c.magick ? 2 : 0);
    if (c.copied) {
      ASSERT_EQ(services_.copies.size(), 1u);
      EXPECT_EQ(services_.copies[0].first, file);
      EXPECT_EQ(input, services_.copies[0].second);
      // The copy lies in the test's temporary folder under a drawn svg<digits>.svg name, so
      // TearDown's check also covers it.
      EXPECT_TRUE(std::regex_match(input, std::regex(Tmp() + R"(svg\d+\.svg)")));
      EXPECT_FALSE(PathExists(input)) << "the copy outlived the conversion";
    } else {
      EXPECT_TRUE(services_.copies.empty());
      EXPECT_EQ(input, file);
      // The name contains a blank, so it appears quoted in the parameters. SplitCommandLineTail
      // removes the quotes, which is why input equals file.
      EXPECT_NE(services_.runs[0].parameters.find("\"" + file + "\""), std::string::npos);
    }
  }
}

// A temporary folder with a blank and no short form forces the output name into quotes on the
// command line. The name handed back must still be the plain, unquoted path.
TEST_F(ConvertTest, TemporaryFolderWithBlankAndNoShortForm) {
  const std::string folder = Tmp() + "with blank/";
  fs::create_directories(folder);
  services_.tempFolder = folder;
  services_.hasNoShortName = [&](const std::string& name) { return name == folder; };
  const std::string output = ConvertSvg(Request(kFixtures + "rect200x100.svg", {0, 0}), settings_, services_).Output;
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.front(), '/') << "the returned name is not quoted";
  EXPECT_EQ(ExtractFilePath(output), folder);
  ASSERT_EQ(services_.runs.size(), 1u);
  // rfind picks the last " -o ", so the comparison covers exactly the output option and its quoted
  // name.
  EXPECT_EQ(services_.runs[0].parameters.substr(services_.runs[0].parameters.rfind(" -o ")),
            " -o \"" + output + "\"");
  EXPECT_EQ(RasterSize(output), (Size{200, 100}));
  DeleteFileName(output);
  // The output was deleted above. This catches anything else of ours left in the subfolder, since
  // TearDown's recursive check runs only after dir_ cleanup starts.
  ExpectNoFilesOfOurs(folder);
}

TEST_F(ConvertTest, LongNetworkNameIsCopiedUnderItsUncForm) {
  // 300 characters, beginning with two backslashes: only a Windows system has such a name, so the
  // copy service maps it to the fixture.
  std::string unc = "\\\\server\\share\\" + std::string(281, 'd') + ".svg";
  ASSERT_EQ(unc.size(), 300u);
  const std::string prefixed = "\\\\?\\UNC\\" + unc.substr(2);
  services_.prefixLongNames = true;
  // Copying the prefixed name reads the fixture instead, so the converter gets a real 200 x 100
  // drawing through the copy.
  services_.copySources[prefixed] = kFixtures + "rect200x100.svg";
  std::vector<std::string> asked;
  services_.hasNoShortName = [&](const std::string& name) {
    asked.push_back(name);
    return false;
  };
  const Result r = Convert(unc, {0, 0});
  ASSERT_EQ(services_.copies.size(), 1u);
  EXPECT_EQ(services_.copies[0].first, prefixed);
  // The short-name service may be asked about other names, but never about the prefixed UNC form.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), prefixed), 0) << "a UNC name has no short form";
  ASSERT_EQ(services_.runs.size(), 1u);
  EXPECT_EQ(SplitCommandLineTail(services_.runs[0].parameters).at(0), services_.copies[0].second);
  EXPECT_EQ(r.size, (Size{200, 100}));  // the converter read the copy
}

// Each script sets $last to its final argument, which is the output name through "for last; do :;
// done". It then either truncates that name to zero bytes or makes a folder there.
TEST_F(ConvertTest, FailuresGiveEmptyResultAndNoLeftovers) {
  const std::string emptyWriter = Script("empty-writer", "for last; do :; done; : > \"$last\"");
  const std::string folderWriter = Script("folder-writer", "for last; do :; done; mkdir \"$last\"");
  struct Case {
    const char* name;
    std::string rsvgPath;
    bool copyFails;
    bool expectRun;
  };
  // A missing program and a failed copy stop the conversion before any run. The two script rows do
  // run but produce no usable output.
  const Case kCases[] = {
      {"no program at the location", Work() + "missing/rsvg-convert", false, false},
      {"copy for rsvg-convert fails", kRsvg, true, false},
      {"zero-length output is deleted", emptyWriter, false, true},
      {"a folder as output does not count", folderWriter, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    services_.runs.clear();
    settings_.RSVGPath = c.rsvgPath;
    services_.copyFails = c.copyFails;
    // ZIP-packed, so there is also an unpacked drawing to clean up on every path.
    services_.hasNoShortName = [](const std::string&) { return true; };
    const Result r = Convert(kFixtures + "Packed.svgz", {100, 100});
    EXPECT_TRUE(r.output.empty());
    EXPECT_EQ(services_.runs.size(), c.expectRun ? 1u : 0u);
    // The folder made in place of the output is not ours to remove; clear it for the next row.
    for (const auto& e : fs::directory_iterator(tmp_))
      if (e.is_directory()) fs::remove_all(e.path());
    ExpectNoFilesOfOurs(tmp_);
  }
}

// With every write failing, unpacking the ZIP entry fails. ConvertSvg throws runtime_error before
// any converter runs, and TearDown then verifies that nothing was left.
TEST_F(ConvertTest, UnpackFailureThrowsAfterCleaningUp) {
  services_.writeFails = true;
  EXPECT_THROW(ConvertSvg(Request(kFixtures + "Packed.svgz", {0, 0}), settings_, services_), std::runtime_error);
  EXPECT_TRUE(services_.runs.empty());
}

// The rows show the search order. A configured ImageMagick path that does not exist falls back to
// the file beside the plug-in. A configured rsvg-convert path that does not exist runs nothing. An
// empty rsvg-convert setting tries beside the plug-in, then PATH.
TEST_F(ConvertTest, ProgramChoice) {
  // Stand-in programs: only the choice and the run's parameters are looked at here.
  services_.runConverter = false;
  const std::string plugin = Work() + "plugin/";
  fs::create_directories(plugin + "rsvg");
  fs::create_directories(plugin + "ImageMagick_x64");
  const std::string besideRsvg = plugin + "rsvg/rsvg-convert";
  const std::string besideMagick = plugin + "ImageMagick_x64/convert";
  const std::string inkscape = Script("inkscape", "exit 0");
  services_.pluginFolder = plugin;
  struct Case {
    const char* name;
    bool magick, inkscape;
    std::string rsvgPath, magickPath;
    bool besideExists;
    std::string expected;  // empty: nothing run
  };
  const Case kCases[] = {
      {"ImageMagick setting names an existing file", true, false, "", kMagick, true, kMagick},
      {"ImageMagick setting missing: beside the plug-in", true, false, "", Work() + "nope", true, besideMagick},
      {"ImageMagick nowhere", true, false, "", Work() + "nope", false, ""},
      {"rsvg-convert setting wins", false, false, kRsvg, "", true, kRsvg},
      {"rsvg-convert setting missing: nothing run", false, false, Work() + "nope", "", true, ""},
      {"rsvg-convert beside the plug-in", false, false, "", "", true, besideRsvg},
      {"rsvg-convert from PATH", false, false, "", "", false, "rsvg-convert on PATH"},
      {"Inkscape replaces the choice", false, true, kRsvg, "", true, inkscape},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    services_.runs.clear();
    // Both beside files are removed and, when the row asks, recreated empty each time. Only their
    // existence counts, since runConverter is false.
    fs::remove(besideRsvg);
    fs::remove(besideMagick);
    if (c.besideExists) {
      WriteFileBytes(besideRsvg, "");
      WriteFileBytes(besideMagick, "");
    }
    settings_.RSVGPath = c.rsvgPath;
    settings_.ImageMagickPath = c.magickPath;
    settings_.InkscapePath = inkscape;
    Convert(kFixtures + "rect200x100.svg", {0, 0}, c.magick, true, c.inkscape);
    if (c.expected.empty()) {
      EXPECT_TRUE(services_.runs.empty());
      continue;
    }
    ASSERT_EQ(services_.runs.size(), 1u);
    // The marker row compares with whatever FindProgramOnPath finds. The dereference assumes
    // rsvg-convert is installed on PATH.
    const std::string expected =
        c.expected == "rsvg-convert on PATH" ? *FindProgramOnPath("rsvg-convert") : c.expected;
    EXPECT_EQ(services_.runs[0].program, expected);
    EXPECT_EQ(services_.runs[0].directory, ExtractFilePath(expected));
  }
}

// RSVGAdditionalCmd is set but absent from every expected line, showing that additional
// rsvg-convert arguments never reach Inkscape.
TEST_F(ConvertTest, InkscapeCommandLines) {
  services_.runConverter = false;
  settings_.InkscapePath = Script("inkscape", "exit 0");
  settings_.RSVGAdditionalCmd = "--not-for-inkscape";
  const std::string file = kFixtures + "rect200x100.svg";
  const std::string noShort = Work() + "no short.svg";
  ASSERT_TRUE(CopyFileOver(file, noShort));
  services_.hasNoShortName = [&](const std::string& name) { return name == noShort; };
  struct Case {
    std::string file;
    Size requested;
    const char* arguments;
  };
  const Case kCases[] = {
      {file, {800, 800}, " %in -e=%out -w800 -h400 -z"},
      {file, {0, 0}, " %in -e=%out -z"},  // own size only when a box was asked for
      // No short form: passed in full (quoted) rather than as nothing; no copy.
      {noShort, {0, 0}, " \"%in\" -e=%out -z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    services_.runs.clear();
    const std::string out = ConvertSvg(Request(c.file, c.requested, false, true, true), settings_, services_).Output;
    EXPECT_TRUE(out.empty());  // the stand-in writes nothing
    ASSERT_EQ(services_.runs.size(), 1u);
    std::string expected = std::regex_replace(c.arguments, std::regex("%in"), c.file);
    const std::string tail = services_.runs[0].parameters;
    // The output name runs from just after "-e=" to the next blank, which always exists because
    // "-w" or "-z" follows in every row.
    const size_t e = tail.find("-e=") + 3;
    const std::string output = tail.substr(e, tail.find(' ', e) - e);
    EXPECT_TRUE(std::regex_match(output, std::regex(Tmp() + R"(svg\d+\.png)"))) << output;
    expected = std::regex_replace(expected, std::regex("%out"), output);
    EXPECT_EQ(tail, expected);
    EXPECT_TRUE(services_.copies.empty());
  }
}

// The wait passed to RunAndWait is TimeOutSec times 1000, formed in 32 bits. For -1, -1000 wraps
// to 2^32 - 1000 = 4294966296 ms instead of meaning "no limit".
TEST_F(ConvertTest, RunSettingsArePassedOn) {
  services_.runConverter = false;
  struct Case {
    int32_t timeOutSec;
    bool highPriority;
    uint32_t timeoutMs;
  };
  constexpr Case kCases[] = {
      {0, true, 0},
      {3, false, 3000},
      {-1, true, 4294966296u},  // formed in 32 bits: a very long, finite wait
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.timeOutSec);
    services_.runs.clear();
    settings_.TimeOutSec = c.timeOutSec;
    settings_.HighPriority = c.highPriority;
    Convert(kFixtures + "rect200x100.svg", {0, 0});
    ASSERT_EQ(services_.runs.size(), 1u);
    EXPECT_EQ(services_.runs[0].timeoutMs, c.timeoutMs);
    EXPECT_EQ(services_.runs[0].highPriority, c.highPriority);
  }
}

// The rows show that one factor is used for both sides, taken from the tighter side of the box,
// and that sizes grow as well as shrink. 300 x 100 in 100 x 100 gives 100 and 100*100/300 = 33.3,
// truncated to 33.
TEST(FitSize, KeepsAspectAndTruncates) {
  struct Case {
    Size size, box, expected;
  };
  constexpr Case kCases[] = {
      {{200, 100}, {800, 800}, {800, 400}},
      {{100, 200}, {800, 800}, {400, 800}},
      {{300, 100}, {100, 100}, {100, 33}},     // truncated toward zero
      {{400, 300}, {100, 50}, {66, 50}},       // wide, but the height limits
      {{300, 400}, {50, 100}, {50, 66}},       // tall, but the width limits
      {{100, 100}, {30, 20}, {20, 20}},
      {{20000, 10000}, {5000, 5000}, {5000, 2500}},
      {{0, 100}, {800, 800}, {0, 100}},        // not positive: unchanged
      {{-5, 10}, {800, 800}, {-5, 10}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " in "
                                    << c.box.width << "x" << c.box.height);
    const Size got = FitSize(c.size, c.box);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

// The limit is 255 UTF-16 units. "C:\" plus 252 characters is exactly 255 and stays. One more
// character adds \\?\. A \\server name becomes \\?\UNC\server. An existing prefix is not doubled.
TEST(AddLongPathPrefix, OnlyLongNamesWithoutPrefix) {
  const std::string body(250, 'a');
  struct Case {
    std::string name, expected;
  };
  const Case kCases[] = {
      {"C:\\" + std::string(252, 'a'), "C:\\" + std::string(252, 'a')},            // 255: unchanged
      {"C:\\" + std::string(253, 'a'), "\\\\?\\C:\\" + std::string(253, 'a')},     // 256
      {"\\\\srv\\" + body, "\\\\?\\UNC\\srv\\" + body},
      {"\\\\?\\C:\\" + body, "\\\\?\\C:\\" + body},                                // already there
      {"C:\\" + std::string(120, 'a') + "\xc3\xa4" + std::string(131, 'a'),
       "C:\\" + std::string(120, 'a') + "\xc3\xa4" + std::string(131, 'a')},      // 255 UTF-16 units
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(AddLongPathPrefix(c.name), c.expected);
  }
}

// The predicate answers whether a name is taken. It says "taken" for the first two draws and
// "free" for the third, so exactly three names are tried and the last one is returned.
TEST(NewTempFileName, DrawsUntilTheNameIsFree) {
  std::vector<std::string> tried;
  const std::string name = NewTempFileName("/t/", ".png", [&](const std::string& n) {
    tried.push_back(n);
    return tried.size() < 3;
  });
  ASSERT_EQ(tried.size(), 3u);
  EXPECT_EQ(name, tried.back());
  for (const std::string& n : tried)
    EXPECT_TRUE(std::regex_match(n, std::regex(R"(/t/svg(0|[1-9][0-9]{0,5})\.png)"))) << n;
  for (int i = 0; i < 1000; ++i) EXPECT_LT(RandomBelow(999999), 999999u);
}

// The viewer builds its windows while its first converter runs: the work handed to the conversion
// runs once, after the converter has started and before it is waited for (and the picture's memory
// is made ready then); work that fails ends the converter, leaves no file behind and passes its
// error on.
TEST_F(ConvertTest, WorkBesideTheConverterRunsWhileItRuns) {
  // The script polls for this file every 10 ms and writes its output only after seeing it. An
  // output appearing therefore proves the work ran while the converter was running.
  const std::string go = Work() + "go";
  // Writes its output only once the work has run (it waits for the file the work makes); a second
  // run of the work would find the file there already.
  settings_.RSVGPath = Script("waits-for-go", "while [ ! -e \"" + go +
                                                  "\" ]; do sleep 0.01; done; for last; do :; done; echo x > \"$last\"");
  // The counter is shared by all three blocks. Its totals show that RunNow after a conversion does
  // not repeat work that already ran, and that it does run work a conversion never started.
  int runs = 0;
  {
    // A load keeps the picture's memory ready: made while the converter runs, for the size asked.
    TPictureMemoryScope pictureMemory;
    TWhileConvertingScope meanwhile([&] {
      ++runs;
      EXPECT_TRUE(WriteFileBytes(go, "go"));
    });
    const Result r = Convert(kFixtures + "rect200x100.svg", {10, 10});
    EXPECT_FALSE(r.output.empty()) << "the converter saw the work done while it ran";
    meanwhile.RunNow();
    EXPECT_EQ(runs, 1);
    // A 200 x 100 drawing fitted into a 10 x 10 box is 10 x 5. The ready memory matches a decoded
    // picture of that size.
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), SimplePngDecodeBytes({10, 5}));
  }
  {
    // No conversion (no program): the work is left for RunNow.
    settings_.RSVGPath = Work() + "missing";
    TWhileConvertingScope meanwhile([&] { ++runs; });
    EXPECT_TRUE(Convert(kFixtures + "rect200x100.svg", {10, 10}).output.empty());
    EXPECT_EQ(runs, 1);
    meanwhile.RunNow();
    EXPECT_EQ(runs, 2);
  }
  {
    // With go removed and no writer, the script would wait forever. ConvertSvg can only return by
    // ending it once the work throws.
    DeleteFileName(go);
    settings_.RSVGPath = Script("waits-for-go", "while [ ! -e \"" + go + "\" ]; do sleep 0.01; done");
    TWhileConvertingScope meanwhile([] { throw std::runtime_error("no windows"); });
    EXPECT_THROW(ConvertSvg(Request(kFixtures + "rect200x100.svg", {10, 10}), settings_, services_),
                 std::runtime_error)
        << "the converter, waiting for a file nobody makes, was ended rather than waited for";
    // TearDown checks that no file of ours is left.
  }
}

// A conversion started without waiting: it can be polled and then taken over by a wait that
// judges its output as a load's does, or ended, which leaves neither its output nor its
// temporary files (the unpacked drawing, the copy) behind.
TEST_F(ConvertTest, StartedConversionIsWaitedForOrEnded) {
  // BelowNormal is the priority the conversion starts with. Wait is later given Normal for the
  // take-over.
  TConvertRequest request = ConvertRequestFor(kFixtures + "rect200x100.svg", {400, 400}, false, settings_);
  request.Priority = TProcessPriority::BelowNormal;
  {
    std::unique_ptr<TRunningConversion> running = StartConversion(request, settings_, services_);
    ASSERT_TRUE(running);
    // StartConversion does not go through RunAndWait, so the watched services record no run here.
    EXPECT_TRUE(services_.runs.empty()) << "started, not run and waited for";
    const TConvertResult result = running->Wait(TProcessPriority::Normal);
    ASSERT_FALSE(result.Output.empty());
    EXPECT_EQ(result.Natural, (Size{200, 100}));
    EXPECT_EQ(RasterSize(result.Output), (Size{400, 200}));
    EXPECT_TRUE(running->Poll());
    // A second Wait hands nothing back. The first Wait's output stays the caller's to delete.
    EXPECT_TRUE(running->Wait(TProcessPriority::Normal).Output.empty()) << "waited for once only";
    DeleteFileName(result.Output);
  }
  const std::string go = Work() + "go";
  // Writes its output at once, then waits for a file nobody makes.
  settings_.RSVGPath = Script("writes-then-waits", "for last; do :; done; echo x > \"$last\"; while [ ! -e \"" + go +
                                                       "\" ]; do sleep 0.01; done");
  // Packed.svgz with no short names yields two temporaries: the unpacked entry and the copy
  // rsvg-convert reads.
  services_.hasNoShortName = [](const std::string&) { return true; };
  request.FileName = kFixtures + "Packed.svgz";
  std::unique_ptr<TRunningConversion> running = StartConversion(request, settings_, services_);
  ASSERT_TRUE(running);
  ASSERT_EQ(running->Plan().Temporaries.size(), 2u) << "the unpacked drawing and its copy";
  for (const TPlannedTemp& t : running->Plan().Temporaries) EXPECT_TRUE(PathExists(t.Name)) << t.Name;
  while (!PathExists(running->Plan().Output)) ::usleep(1000);
  EXPECT_FALSE(running->Poll());
  // End stops the waiting script and removes the written output and both temporaries, as the
  // checks after it show.
  running->End();
  EXPECT_TRUE(running->Poll());
  EXPECT_FALSE(PathExists(running->Plan().Output));
  for (const TPlannedTemp& t : running->Plan().Temporaries) EXPECT_FALSE(PathExists(t.Name)) << t.Name;
  EXPECT_TRUE(running->Wait(TProcessPriority::Normal).Output.empty()) << "nothing to take over once ended";
  // TearDown checks that no file of ours is left.
}

}  // namespace
}  // namespace pictara
