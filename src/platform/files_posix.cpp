/*
 * Implements the file services of files.h with POSIX calls and the C and C++ standard libraries,
 * taking each name as it is given. TGrowingFile keeps a file descriptor in its integer handle,
 * with -1 while the file is not open. ReadMore opens the file the first time it is called and
 * finds the file there, then reads only what lies between the current offset and the file's size.
 * FileExists and DeleteFileName build on ReadFileEntry, and MoveFileOver falls back to
 * CopyFileOver. FindProgramOnPath walks PATH in the same way the shell does.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/files.h"

namespace pictara {

// The handle is -1 until the first ReadMore finds the file, so a file that does not exist yet is
// simply looked for again on the next call.
TGrowingFile::TGrowingFile(std::string name) : name_(std::move(name)), handle_(-1) {}

TGrowingFile::~TGrowingFile() { Close(); }

void TGrowingFile::Close() {
  // The handle is reset to -1 after closing, so a second Close, or the destructor after Close,
  // does nothing.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

size_t TGrowingFile::ReadMore(std::string& into, size_t most) {
  if (handle_ < 0) {
    // O_CLOEXEC keeps child processes that are started later from inheriting the descriptor.
    const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    handle_ = fd;
  }
  // Only what is there is asked for: the string grows by no more than the new bytes.
  struct stat st {};
  const off_t at = ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
  // The new bytes are the span from the current read offset to the file's present size; when the
  // size is not beyond the offset, nothing has been added since the last call.
  if (::fstat(static_cast<int>(handle_), &st) != 0 || at < 0 || st.st_size <= at) return 0;
  const size_t before = into.size();
  // The read is capped by the new bytes, by `most` and by 16 MiB (1 << 24). Example: with 40 MB
  // new and a `most` of 1 MB, 1048576 bytes are read.
  const size_t want = static_cast<size_t>(
      std::min<uint64_t>({static_cast<uint64_t>(st.st_size - at), most, uint64_t{1} << 24}));
  if (want == 0) return 0;
  into.resize(before + want);
  ssize_t got;
  do {
    // A read that a signal interrupts before it delivers anything is tried again.
    got = ::read(static_cast<int>(handle_), into.data() + before, want);
  } while (got < 0 && errno == EINTR);
  // On an error or an early end, the string is trimmed back to what actually arrived, so `into`
  // never keeps unread zero bytes.
  into.resize(before + (got > 0 ? static_cast<size_t>(got) : 0));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

std::optional<std::string> ReadFileBytes(const std::string& name, int64_t maxBytes) {
  // The unique_ptr closes the stream with fclose on every return path, including the early nullopt
  // returns.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::string data;
  // The file's size read in one go into a string of that size: no growing copies of a 20 MB text.
  // Whatever the file has beyond that (it grew meanwhile) is read after it in pieces.
  struct stat st {};
  // Only a regular file with a positive size gets the presized read; pipes, devices and files that
  // report a size of 0 go straight to the piecewise loop.
  if (fstat(fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    uint64_t want = static_cast<uint64_t>(st.st_size);
    if (maxBytes > 0) want = std::min(want, static_cast<uint64_t>(maxBytes));
    if (want < data.max_size()) {
      data.resize(static_cast<size_t>(want));
      const size_t got = std::fread(data.data(), 1, data.size(), f.get());
      // A short read without an error means the file shrank meanwhile, and the bytes that were
      // read are kept.
      if (got < data.size() && std::ferror(f.get())) return std::nullopt;
      data.resize(got);
    }
  }
  char buf[65536];
  for (;;) {
    size_t want = sizeof buf;
    if (maxBytes > 0) {
      // The maxBytes limit counts the presized part as well. Example: with maxBytes 100 and 100
      // bytes already read, left is 0 and the loop ends without another read.
      const auto left = static_cast<uint64_t>(maxBytes) - data.size();
      if (left == 0) break;
      if (left < want) want = static_cast<size_t>(left);
    }
    const size_t got = std::fread(buf, 1, want, f.get());
    data.append(buf, got);
    if (got < want) {
      if (std::ferror(f.get())) return std::nullopt;
      break;
    }
  }
  return data;
}

bool WriteFileBytes(const std::string& name, std::string_view data) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  // Empty data produces an empty file. A failed fclose also counts as a failure, because buffered
  // bytes are written out at that point.
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(name.c_str());
  return ok;
}

std::optional<FileEntry> ReadFileEntry(const std::string& name) {
  struct stat st;
  // stat follows symbolic links, so a link is reported as whatever it points to, and a dangling
  // link has no entry.
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return std::nullopt;
  FileEntry entry;
  entry.isFolder = S_ISDIR(st.st_mode);
  entry.size = entry.isFolder ? 0 : static_cast<int64_t>(st.st_size);
  return entry;
}

std::optional<TFileStamp> ReadFileStamp(const std::string& name) {
  struct stat st;
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  constexpr int64_t kNanoseconds = 1000000000;
  TFileStamp stamp;
  stamp.Size = static_cast<int64_t>(st.st_size);
  // Seconds and nanoseconds are merged into one count. Example: tv_sec 2 and tv_nsec 5 give
  // 2000000005.
  stamp.LastWriteTime = static_cast<int64_t>(st.st_mtim.tv_sec) * kNanoseconds + st.st_mtim.tv_nsec;
  stamp.ChangeTime = static_cast<int64_t>(st.st_ctim.tv_sec) * kNanoseconds + st.st_ctim.tv_nsec;
  return stamp;
}

bool FileExists(const std::string& name) {
  const auto entry = ReadFileEntry(name);
  return entry && !entry->isFolder;
}

bool PathExists(const std::string& name) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing here even though FileExists
  // says false.
  return !name.empty() && ::lstat(name.c_str(), &st) == 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                    ec) &&
         !ec;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only a rename that fails because the two names lie on different file systems is done as a copy
  // followed by an unlink. Any other failure is final.
  if (errno != EXDEV) return false;
  if (!CopyFileOver(from, to)) return false;
  if (::unlink(from.c_str()) != 0) {
    // Keep exactly one copy: the move did not happen.
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

bool DeleteFileName(const std::string& name) {
  const auto entry = ReadFileEntry(name);
  // A folder is refused here, so only files are ever unlinked.
  if (entry && entry->isFolder) return false;
  return ::unlink(name.c_str()) == 0;
}

std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, and a trailing separator is added when one is
  // missing.
  std::string folder = env && *env ? env : "/tmp";
  if (folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder;
}

std::optional<std::string> ShortPathName(const std::string& name, size_t bufferChars) {
  if (!PathExists(name)) return std::nullopt;
  // The terminator counts against the buffer. Example: a 9-character name fits a bufferChars of
  // 10, but a 10-character name does not.
  if (name.size() + 1 > bufferChars) return std::nullopt;
  return name;
}

std::optional<std::string> FindProgramOnPath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // A name that contains a slash is checked as given and never searched for in PATH.
  if (name.find('/') != std::string::npos) {
    if (FileExists(name) && ::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // When PATH is unset, a fixed list of three folders is searched instead.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // An empty element of PATH, as in "a::b" or a leading colon, stands for the current folder.
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (FileExists(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace pictara
