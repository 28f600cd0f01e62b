// The plug-in's ConvertSvg under Wine, with the converters where the plug-in looks for them: the
// real rsvg-convert and ImageMagick reached through the bridge programs, and converters that
// misbehave on purpose.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "converters/support.h"
#include "platform/png_follow.h"
#include "platform/png_simple.h"
#include "render/convert.h"
#include "settings/settings.h"

namespace pictara {
namespace {

using namespace testing_support;

class WineConvert : public PrivateTempTest {
 protected:
  void SetUp() override {
    PrivateTempTest::SetUp();
    Settings() = TSettings();  // defaults: the converters beside the plug-in
  }

  struct Result {
    std::string output;
    int32_t naturalWidth = -1, naturalHeight = -1;
    Size size;
  };

  Result Convert(const std::string& file, Size requested, bool magick = false,
                 bool dontEnlarge = false, bool keep = false) {
    Result r;
    TConvertRequest request = ConvertRequestFor(file, requested, dontEnlarge, Settings());
    request.Converter = magick ? TConverter::ImageMagick : TConverter::Rsvg;
    const TConvertResult converted = ConvertSvg(request);
    r.output = converted.Output;
    r.naturalWidth = converted.Natural.width;
    r.naturalHeight = converted.Natural.height;
    if (!r.output.empty()) {
      r.size = RasterSize(r.output);
      if (!keep) {
        EXPECT_TRUE(DeleteFileName(r.output));  // the caller owns the result
      }
    }
    return r;
  }
};

TEST_F(WineConvert, RealConvertersBesideThePlugin) {
  struct Case {
    const char* name;
    const char* file;
    Size requested;
    bool magick, dontEnlarge;
    Size natural, output;
  };
  const Case kCases[] = {
      {"fits the box", "rect200x100.svg", {800, 800}, false, false, {200, 100}, {800, 400}},
      {"not enlarged", "rect200x100.svg", {800, 800}, false, true, {200, 100}, {200, 100}},
      {"huge declaration capped", "huge20000x10000.svg", {0, 0}, false, false, {20000, 10000}, {5000, 2500}},
      {"no size, no box", "nosize.svg", {0, 0}, false, false, {0, 0}, {50, 30}},
      {"gzip passed unchanged", "gzipped.svgz", {0, 0}, false, false, {200, 100}, {200, 100}},
      {"ZIP entry unpacked", "Packed.svgz", {0, 0}, false, false, {300, 150}, {300, 150}},
      {"ImageMagick gets the box", "rect200x100.svg", {800, 800}, true, true, {200, 100}, {800, 400}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = Convert(Fixtures() + c.file, c.requested, c.magick, c.dontEnlarge);
    ASSERT_FALSE(r.output.empty());
    EXPECT_EQ(r.naturalWidth, c.natural.width);
    EXPECT_EQ(r.naturalHeight, c.natural.height);
    EXPECT_EQ(r.size, c.output);
    EXPECT_EQ(ExtractFileExt(r.output), c.magick ? ".bmp" : ".png");
  }
}

TEST_F(WineConvert, NameWithBlanksAndNonAsciiLetters) {
  const std::string work = Folder() + "work dir\\";
  ASSERT_TRUE(CreateDirectoryW(Wide(work).c_str(), nullptr));
  const std::string file = work + "Zeichnung \xc3\xa4 \xe2\x82\xac.svg";
  ASSERT_TRUE(CopyFileOver(Fixtures() + "rect200x100.svg", file));
  // The converter is handed the short form, which has neither blanks nor letters outside ASCII.
  const auto shortName = ShortPathName(file, 260);
  ASSERT_TRUE(shortName.has_value());
  EXPECT_EQ(shortName->find(' '), std::string::npos) << *shortName;
  for (bool helper : {true, false}) {
    SCOPED_TRACE(helper);
    Settings().UseRSVGHelper = helper;
    const Result r = Convert(file, {400, 400});
    EXPECT_EQ(r.size, (Size{400, 200}));
  }
  DeleteFileName(file);
}

TEST_F(WineConvert, MisbehavingConverters) {
  struct Case {
    const char* name;
    const char* program;
  };
  constexpr Case kCases[] = {
      {"zero-length output is deleted", "empty-convert.exe"},
      {"crash leaves nothing", "crash-convert.exe"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings().RSVGPath = ProgramFolder() + "converters\\" + c.program;
    const Result r = Convert(Fixtures() + "rect200x100.svg", {100, 100});
    EXPECT_TRUE(r.output.empty());
  }
}

TEST_F(WineConvert, TimeLimitReturnsWhatExistsAndLeavesTheConverterRunning) {
  const std::string go = Folder() + "go";
  Settings().RSVGPath = OwnCopyOf("slow-convert.exe");
  const std::wstring exe = Wide(ExtractFileName(Settings().RSVGPath));
  Settings().RSVGAdditionalCmd = "--write-output --wait-for \"" + go + "\"";
  Settings().TimeOutSec = 1;
  const Result r = Convert(Fixtures() + "rect200x100.svg", {100, 100}, false, false, true);
  // The converter had written a non-empty file before the limit: that file is the result.
  EXPECT_FALSE(r.output.empty());
  EXPECT_TRUE(ProcessRunning(exe.c_str()));
  ASSERT_TRUE(WriteFileBytes(go, ""));
  EXPECT_TRUE(WaitUntilGone(exe.c_str()));
  if (!r.output.empty()) DeleteFileName(r.output);
  DeleteFileName(go);
}

// A load's wait reads the converter's PNG while it is being written: the first half of a real
// render is there and decoded before the converter may go on (it waits until the file is open
// for reading by someone else), and the decode finished after the exit is the whole file's.
TEST_F(WineConvert, LoadDecodesThePngWhileTheConverterWritesIt) {
  const Result render = Convert(Fixtures() + "typical800x600.svg", {800, 600}, false, false, true);
  ASSERT_FALSE(render.output.empty());
  const std::string picture = Folder() + "picture.png", go = Folder() + "go";
  ASSERT_TRUE(MoveFileOver(render.output, picture));
  Settings().RSVGPath = OwnCopyOf("slow-convert.exe");
  Settings().RSVGAdditionalCmd = "--in-halves \"" + picture + "\" --wait-for \"" + go + "\"";
  Settings().ResponsiveWait = true;
  // The viewer's window, on this thread: the wait answers for it and follows the output.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::atomic<bool> openedByReader{false};
  std::thread other([&] {
    // Someone reads the output once a probe that shares no reading is refused.
    const DWORD start = GetTickCount();
    while (!openedByReader && GetTickCount() - start < 60000) {
      for (const std::wstring& name : testbed::OurTemporaryFiles(Wide(Folder()))) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, L".png") != 0) continue;  // not the half aside
        HANDLE probe = CreateFileW((Wide(Folder()) + name).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        openedByReader = openedByReader || (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION);
      }
      if (!openedByReader) Sleep(2);
    }
    WriteFileBytes(go, "");
  });
  TConvertResult converted;
  std::shared_ptr<TPngFollower> follower;
  {
    TResponsiveWaitScope responsive(reinterpret_cast<uintptr_t>(window));
    TPngFollowScope following;
    converted = ConvertSvg(ConvertRequestFor(Fixtures() + "typical800x600.svg", {800, 600}, false, Settings()));
    follower = TPngFollowScope::Take();
  }
  other.join();
  DestroyWindow(window);
  EXPECT_TRUE(openedByReader);
  ASSERT_FALSE(converted.Output.empty());
  ASSERT_TRUE(follower);
  const std::optional<std::string> whole = ReadFileBytes(picture);
  ASSERT_TRUE(whole);
  EXPECT_GE(follower->Bytes().size(), whole->size() / 2) << "the first half was read while the converter waited";
  EXPECT_GT(follower->RowsDone(), 0u) << "and decoded";
  const std::optional<std::string> written = ReadFileBytes(converted.Output);
  ASSERT_TRUE(written);
  EXPECT_TRUE(*written == *whole);
  PngImage followed, fresh;
  ASSERT_TRUE(follower->Finish(*written, followed));
  ASSERT_EQ(DecodeSimplePng(*written, fresh), SimplePngResult::Decoded);
  EXPECT_EQ(followed.width, 800);
  EXPECT_EQ(followed.height, 600);
  EXPECT_TRUE(followed.pixels == fresh.pixels);
  DeleteFileName(converted.Output);
  DeleteFileName(picture);
  DeleteFileName(go);
}

TEST_F(WineConvert, MissingConverterRunsNothing) {
  Settings().RSVGPath = ProgramFolder() + "converters\\missing.exe";
  EXPECT_TRUE(Convert(Fixtures() + "rect200x100.svg", {0, 0}).output.empty());
  Settings() = TSettings();
  Settings().ImageMagickPath = ProgramFolder() + "converters\\missing.exe";
  // A missing ImageMagick setting falls back to the folder beside the plug-in.
  EXPECT_EQ(Convert(Fixtures() + "rect200x100.svg", {0, 0}, true).size, (Size{200, 100}));
}

// The priority class of the running process of that name; 0 when none runs.
DWORD PriorityOf(const wchar_t* exeName) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD priority = 0;
  for (BOOL ok = Process32FirstW(snap, &entry); ok && !priority; ok = Process32NextW(snap, &entry)) {
    if (_wcsicmp(entry.szExeFile, exeName) != 0) continue;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID)) {
      priority = GetPriorityClass(process);
      CloseHandle(process);
    }
  }
  CloseHandle(snap);
  return priority;
}

// A conversion started without waiting runs at its request's priority while the caller goes on;
// it can be raised, taken over by a wait that gives its picture, or ended, which leaves neither
// the converter nor a file.
TEST_F(WineConvert, StartedConversionRunsAtItsPriorityAndIsTakenOverOrEnded) {
  const std::string go = Folder() + "go";
  Settings().RSVGPath = OwnCopyOf("slow-convert.exe");
  const std::wstring exe = Wide(ExtractFileName(Settings().RSVGPath));
  Settings().RSVGAdditionalCmd = "--write-output --wait-for \"" + go + "\" --then-copy \"" +
                                 DosName(PICTARA_FIXTURES "/raster/rgba.png") + "\"";
  TConvertRequest request = ConvertRequestFor(Fixtures() + "rect200x100.svg", {100, 100}, false, Settings());
  request.Priority = TProcessPriority::BelowNormal;
  // The converter has written its first bytes: it runs and waits for "go".
  auto started = [&](const TRunningConversion& running) {
    for (int i = 0; i < 2000 && !FileExists(running.Plan().Output); ++i) Sleep(5);
    return FileExists(running.Plan().Output);
  };
  {
    std::unique_ptr<TRunningConversion> running = StartConversion(request, Settings(), SystemConvertServices());
    ASSERT_TRUE(running);
    ASSERT_TRUE(started(*running));
    EXPECT_FALSE(running->Poll());
    EXPECT_EQ(PriorityOf(exe.c_str()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
    running->SetPriority(TProcessPriority::High);
    EXPECT_EQ(PriorityOf(exe.c_str()), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    ASSERT_TRUE(WriteFileBytes(go, ""));
    const TConvertResult result = running->Wait(TProcessPriority::Normal);
    EXPECT_EQ(RasterSize(result.Output), (Size{24, 16}));  // the picture it copied once "go" came
    EXPECT_EQ(result.Natural, (Size{200, 100}));
    EXPECT_TRUE(DeleteFileName(result.Output));
    DeleteFileName(go);
  }
  {
    std::unique_ptr<TRunningConversion> running = StartConversion(request, Settings(), SystemConvertServices());
    ASSERT_TRUE(running);
    ASSERT_TRUE(started(*running));
    running->End();
    EXPECT_TRUE(running->Poll());
    EXPECT_TRUE(WaitUntilGone(exe.c_str()));
    EXPECT_FALSE(FileExists(running->Plan().Output));
    // TearDown checks that no file of ours is left.
  }
}

}  // namespace
}  // namespace pictara
