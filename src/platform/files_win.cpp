/*
 * Implements the file services of files.h with Win32 calls. Each UTF-8 name is passed through Wide
 * before the wide-character API is called, and system strings come back through Narrow.
 * TGrowingFile stores its HANDLE in an intptr_t, which holds INVALID_HANDLE_VALUE while no file is
 * open. Reads and writes go in pieces whose sizes fit the DWORD counts that ReadFile and WriteFile
 * take. Buffers for system strings are grown and the call retried whenever the system reports that
 * a longer buffer is needed.
 */
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/window_win.h"

namespace pictara {

// The handle starts out invalid. The file is opened by the first ReadMore that finds it.
TGrowingFile::TGrowingFile(std::string name)
    : name_(std::move(name)), handle_(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {}

TGrowingFile::~TGrowingFile() { Close(); }

// Close resets the handle to invalid, so calling it again, or the destructor after Close, does
// nothing.
void TGrowingFile::Close() {
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  handle_ = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
}

size_t TGrowingFile::ReadMore(std::string& into, size_t most) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (h == INVALID_HANDLE_VALUE) {
    // Sharing for read, write and delete lets the writer keep appending to the file and later
    // delete it while this handle is open.
    h = CreateFileW(Wide(name_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    handle_ = reinterpret_cast<intptr_t>(h);
  }
  // Only what is there is asked for: the string grows by no more than the new bytes.
  LARGE_INTEGER size{}, at{};
  // A zero-distance move from FILE_CURRENT only reports the current position. Nothing is new when
  // the size does not exceed that position.
  if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT)) return 0;
  if (size.QuadPart <= at.QuadPart) return 0;
  const size_t before = into.size();
  // The amount is capped by the new bytes, by `most` and by 16 MiB, which also keeps it within the
  // DWORD that ReadFile takes. Example: with 40 MB new and no smaller `most`, 16777216 bytes are
  // read.
  const DWORD want = static_cast<DWORD>(
      std::min<uint64_t>({static_cast<uint64_t>(size.QuadPart - at.QuadPart), most, uint64_t{1} << 24}));
  if (want == 0) return 0;
  into.resize(before + want);
  DWORD got = 0;
  // A failed read counts as zero bytes, and the string is trimmed back to its earlier size.
  if (!ReadFile(h, into.data() + before, want, &got, nullptr)) got = 0;
  into.resize(before + got);
  return got;
}

std::optional<std::string> ReadFileBytes(const std::string& name, int64_t maxBytes) {
  // Only FILE_SHARE_READ is granted, so opening fails while another process holds the file open
  // for writing.
  HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string data;
  bool ok = true;
  // The file's size read in one go into a string of that size: no growing copies of a 20 MB text.
  // Whatever the file has beyond that (it grew meanwhile) is read after it in pieces.
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
    uint64_t want = static_cast<uint64_t>(size.QuadPart);
    if (maxBytes > 0) want = std::min(want, static_cast<uint64_t>(maxBytes));
    if (want < data.max_size()) {
      data.resize(static_cast<size_t>(want));
      size_t have = 0;
      while (have < data.size()) {
        // The presized read goes in pieces of at most 16 MiB, each of which fits a DWORD. A
        // successful read of 0 bytes means the file ended early, and the data is trimmed to what
        // arrived.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size() - have, size_t{1} << 24));
        DWORD got = 0;
        if (!ReadFile(h, data.data() + have, piece, &got, nullptr)) {
          ok = false;
          break;
        }
        if (got == 0) break;
        have += got;
      }
      data.resize(have);
    }
  }
  char buf[65536];
  // The tail loop stops at a zero-byte read, which marks the end of the file, or when maxBytes is
  // reached. A read error makes the whole call return nullopt.
  for (; ok;) {
    DWORD want = sizeof buf;
    if (maxBytes > 0) {
      const auto left = static_cast<uint64_t>(maxBytes) - data.size();
      if (left == 0) break;
      if (left < want) want = static_cast<DWORD>(left);
    }
    DWORD got = 0;
    if (!ReadFile(h, buf, want, &got, nullptr)) {
      ok = false;
      break;
    }
    data.append(buf, got);
    if (got == 0) break;
  }
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return data;
}

bool WriteFileBytes(const std::string& name, std::string_view data) {
  const std::wstring wide = Wide(name);
  // CREATE_ALWAYS empties an existing file, and a share mode of 0 keeps other processes out while
  // it is written.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
    DWORD wrote = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    ok = WriteFile(h, data.data() + done, want, &wrote, nullptr) && wrote == want;
    done += wrote;
  }
  if (!CloseHandle(h)) ok = false;
  // The incomplete file is deleted only after its handle is closed, since the open handle with no
  // sharing would keep DeleteFileW from deleting it.
  if (!ok) DeleteFileW(wide.c_str());
  return ok;
}

std::optional<FileEntry> ReadFileEntry(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name.empty() || !GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  FileEntry entry;
  entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The size comes in two 32-bit halves, which are joined into one 64-bit value.
  entry.size = entry.isFolder ? 0
                              : static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                                     data.nFileSizeLow);
  return entry;
}

std::optional<TFileStamp> ReadFileStamp(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Attributes only: a file another program has open for writing still answers.
  HANDLE h = CreateFileW(Wide(name).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  const bool ok = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) && GetFileSizeEx(h, &size) &&
                  (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(h);
  if (!ok) return std::nullopt;
  TFileStamp stamp;
  stamp.Size = size.QuadPart;
  stamp.LastWriteTime = basic.LastWriteTime.QuadPart;
  stamp.ChangeTime = basic.ChangeTime.QuadPart;
  return stamp;
}

bool FileExists(const std::string& name) {
  const auto entry = ReadFileEntry(name);
  return entry && !entry->isFolder;
}

bool PathExists(const std::string& name) {
  return !name.empty() && GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

// DeleteFileW deletes files only; it fails on a folder.
bool DeleteFileName(const std::string& name) { return DeleteFileW(Wide(name).c_str()) != 0; }

std::string TempFolder() {
  std::vector<wchar_t> temp(MAX_PATH + 1);
  DWORD n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  // When the buffer is too small, GetTempPathW returns the size it needs, and the call is repeated
  // with a buffer of that size.
  if (n > temp.size()) {
    temp.resize(n + 1);
    n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  }
  // When the temporary folder cannot be read, the result is just the separator.
  if (n == 0 || n > temp.size()) return std::string(1, kPathSeparator);
  // The long form: converters and the checks for existing names see the same spelling.
  std::vector<wchar_t> longName(n + MAX_PATH);
  DWORD m = GetLongPathNameW(temp.data(), longName.data(), static_cast<DWORD>(longName.size()));
  if (m > longName.size()) {
    longName.resize(m + 1);
    m = GetLongPathNameW(temp.data(), longName.data(), static_cast<DWORD>(longName.size()));
  }
  // When GetLongPathNameW fails, the path exactly as GetTempPathW gave it is used instead.
  std::string folder = (m == 0 || m > longName.size()) ? Narrow(std::wstring_view(temp.data(), n))
                                                        : Narrow(std::wstring_view(longName.data(), m));
  // The trailing separator is added when it is missing, which keeps the promise in files.h that
  // the result always ends with kPathSeparator.
  if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
  return folder;
}

std::optional<std::string> ShortPathName(const std::string& name, size_t bufferChars) {
  if (bufferChars == 0) return std::nullopt;
  std::vector<wchar_t> buf(bufferChars);
  const DWORD n = GetShortPathNameW(Wide(name).c_str(), buf.data(), static_cast<DWORD>(bufferChars));
  // 0: failure; a value not below the buffer size is the length the name would need.
  if (n == 0 || n >= bufferChars) return std::nullopt;
  return Narrow(std::wstring_view(buf.data(), n));
}

// On Windows, programs are never searched for in PATH.
std::optional<std::string> FindProgramOnPath(const std::string&) { return std::nullopt; }

}  // namespace pictara
