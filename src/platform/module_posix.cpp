// Linux: the module is the file this code is linked into, found from one of its own functions,
// so that inside a host program (a plug-in library) it is the library and not the program; paths
// are expanded lexically, and the process's current directory is never touched (it belongs to the
// host, and converters are started in their own working folder).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/module.h"

namespace pictara {

namespace {

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

std::string ModuleFolder() {
  std::error_code ec;
  Dl_info info{};
  link_map* map = nullptr;
  // The main program has an empty name in its link map: the running program's own file then.
  if (dladdr1(reinterpret_cast<void*>(&ModuleFolder), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
      map && map->l_name && map->l_name[0] != '\0') {
    const std::filesystem::path library = std::filesystem::canonical(map->l_name, ec);
    if (!ec) return FolderOf(library.string());
  }
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return {};
  return FolderOf(exe);
}

std::string ExpandPathInFolder(const std::string& folder, const std::string& path) {
  namespace fs = std::filesystem;
  fs::path full(path);
  if (full.is_relative()) {
    std::error_code ec;
    full = folder.empty() ? fs::absolute(full, ec) : fs::path(folder) / full;
  }
  return full.lexically_normal().string();
}

}  // namespace pictara
