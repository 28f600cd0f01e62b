// File services on Linux, beyond what the conversion tests already use.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace pictara {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, FolderNameAndExtension) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
  };
  constexpr Case kCases[] = {
      {"/tmp/a b/x.svgz", "/tmp/a b/", "x.svgz", ".svgz"},
      {"/tmp/dir.d/noext", "/tmp/dir.d/", "noext", ""},  // a dot in a folder is no extension
      {"plain.svg", "", "plain.svg", ".svg"},
      {"/tmp/", "/tmp/", "", ""},
      {"/a/archive.tar.gz", "/a/", "archive.tar.gz", ".gz"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pictara_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Name(const char* file) const { return (dir_ / file).string(); }
  fs::path dir_;
};

TEST_F(FilesTest, WriteCopyMoveDelete) {
  const std::string a = Name("a.txt"), b = Name("b.txt"), c = Name("c.txt");
  ASSERT_TRUE(WriteFileBytes(a, "first"));
  ASSERT_TRUE(WriteFileBytes(b, "older, longer content"));
  EXPECT_TRUE(CopyFileOver(a, b));  // replaces
  EXPECT_EQ(ReadFileBytes(b), "first");
  ASSERT_TRUE(WriteFileBytes(c, "to be replaced"));
  EXPECT_TRUE(MoveFileOver(a, c));
  EXPECT_FALSE(PathExists(a));
  EXPECT_EQ(ReadFileBytes(c), "first");
  EXPECT_FALSE(MoveFileOver(Name("missing"), c));
  EXPECT_EQ(ReadFileBytes(c), "first");
  EXPECT_TRUE(DeleteFileName(c));
  EXPECT_FALSE(DeleteFileName(c));
  EXPECT_FALSE(CopyFileOver(c, b));
  EXPECT_FALSE(WriteFileBytes(Name("no/such/folder.txt"), "x"));
}

// A file is read at its size in one go, then on to its real end; a limit cuts it wherever it falls.
TEST_F(FilesTest, ReadsWholeFilesAndLimitedHeads) {
  std::string big;
  for (int i = 0; big.size() < 3 * 65536 + 7; ++i) big += std::to_string(i) + ",";
  struct Case {
    const char* name;
    std::string content;
    int64_t maxBytes;
  };
  const Case kCases[] = {
      {"empty", "", 0},
      {"one byte", "x", 0},
      {"larger than a read piece", big, 0},
      {"a limit inside it", big, 65537},
      {"a limit beyond it", big, static_cast<int64_t>(big.size()) + 100},
      {"a limit of three bytes", "\xFF\xFE<\0", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = Name("read.bin");
    ASSERT_TRUE(WriteFileBytes(file, c.content));
    const size_t want = c.maxBytes > 0 ? std::min(c.content.size(), static_cast<size_t>(c.maxBytes)) : c.content.size();
    EXPECT_EQ(ReadFileBytes(file, c.maxBytes), c.content.substr(0, want));
  }
  EXPECT_EQ(ReadFileBytes(Name("missing.bin")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(dir_.string()), std::nullopt) << "a folder is no file";
}

// A file read while it is written: nothing before it exists, then what each write added, in
// pieces no larger than asked; once let go, it can be deleted and is not read again.
TEST_F(FilesTest, GrowingFileGivesWhatWasWrittenSince) {
  const std::string name = Name("growing.png");
  TGrowingFile growing(name);
  std::string got;
  EXPECT_EQ(growing.ReadMore(got, 100), 0u) << "not there yet";
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(growing.ReadMore(got, 100), 0u) << "there, and empty";
  ASSERT_EQ(::write(fd, "0123456789", 10), 10);
  EXPECT_EQ(growing.ReadMore(got, 4), 4u);
  EXPECT_EQ(growing.ReadMore(got, 100), 6u);
  EXPECT_EQ(growing.ReadMore(got, 100), 0u);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  EXPECT_EQ(growing.ReadMore(got, 100), 3u);
  EXPECT_EQ(got, "0123456789abc");
  ::close(fd);
  growing.Close();
  EXPECT_TRUE(DeleteFileName(name));
  EXPECT_EQ(growing.ReadMore(got, 100), 0u);
}

TEST_F(FilesTest, EntriesOfFilesAndFolders) {
  ASSERT_TRUE(WriteFileBytes(Name("f"), "12345"));
  fs::create_directories(dir_ / "sub");
  const auto file = ReadFileEntry(Name("f"));
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(file->isFolder);
  EXPECT_EQ(file->size, 5);
  const auto folder = ReadFileEntry(Name("sub"));
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->isFolder);
  EXPECT_FALSE(ReadFileEntry(Name("none")).has_value());
  EXPECT_TRUE(FileExists(Name("f")));
  EXPECT_FALSE(FileExists(Name("sub")));  // a folder is no file
  EXPECT_TRUE(PathExists(Name("sub")));
  EXPECT_FALSE(DeleteFileName(Name("sub")));
  EXPECT_TRUE(fs::exists(dir_ / "sub"));
}

// A copy over a file may bring the source's last-write time along: the stamp keeps that time to
// the nanosecond and the change time apart from it, so the two copies still tell apart.
TEST_F(FilesTest, StampKeepsBothTimesAtFullPrecision) {
  const std::string f = Name("drawing.svg");
  ASSERT_TRUE(WriteFileBytes(f, "<svg/>"));
  const timespec written{1000000000, 123456789};
  const timespec times[2] = {written, written};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  const std::optional<TFileStamp> stamp = ReadFileStamp(f);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->Size, 6);
  EXPECT_EQ(stamp->LastWriteTime, 1000000000LL * 1000000000LL + 123456789LL);
  // Setting the times is itself a change, made now, long after that last-write time.
  EXPECT_GT(stamp->ChangeTime, stamp->LastWriteTime);
  const timespec oneLater[2] = {written, {1000000000, 123456790}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), oneLater, 0), 0);
  EXPECT_EQ(ReadFileStamp(f)->LastWriteTime, stamp->LastWriteTime + 1);
  fs::create_directories(dir_ / "sub.svg");
  EXPECT_FALSE(ReadFileStamp(Name("sub.svg")).has_value());  // a folder has no content to stamp
  EXPECT_FALSE(ReadFileStamp(Name("none.svg")).has_value());
}

TEST_F(FilesTest, ShortNameIsTheNameWhenItFits) {
  const std::string f = Name("some file.svg");
  ASSERT_TRUE(WriteFileBytes(f, ""));
  EXPECT_EQ(ShortPathName(f, 260), f);
  EXPECT_EQ(ShortPathName(f, f.size() + 1), f);            // the terminator fits
  EXPECT_FALSE(ShortPathName(f, f.size()).has_value());   // it does not
  EXPECT_FALSE(ShortPathName(Name("missing.svg"), 260).has_value());
}

TEST_F(FilesTest, TemporaryFolderFollowsTmpdirAndEndsWithSeparator) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", dir_.c_str(), 1);
  EXPECT_EQ(TempFolder(), dir_.string() + "/");
  ::setenv("TMPDIR", (dir_.string() + "/").c_str(), 1);
  EXPECT_EQ(TempFolder(), dir_.string() + "/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempFolder(), "/tmp/");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(FilesTest, ProgramsOnPath) {
  const std::string tool = Name("my-tool");
  ASSERT_TRUE(WriteFileBytes(tool, "#!/bin/sh\n"));
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", ("/nonexistent:" + dir_.string()).c_str(), 1);
  EXPECT_FALSE(FindProgramOnPath("my-tool").has_value());  // not executable yet
  ::chmod(tool.c_str(), 0755);
  EXPECT_EQ(FindProgramOnPath("my-tool"), tool);
  EXPECT_FALSE(FindProgramOnPath("no-such-tool").has_value());
  ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace pictara
