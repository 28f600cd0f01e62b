// The built library as the host sees it: its dynamic symbols, and what its exports do in a process
// without a Qt application (a host built on another toolkit).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedDynamicSymbols() {
  std::set<std::string> names;
  const std::string command = std::string("nm -D --defined-only '") + PICTARA_PLUGIN + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe.get())) {
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t blank = text.rfind(' ');
    if (blank != std::string::npos) names.insert(text.substr(blank + 1));
  }
  return names;
}

TEST(LinuxLibrary, ExportsTheListerFunctionsAndNothingElse) {
  const std::set<std::string> expected = {"ListLoad", "ListLoadW", "ListLoadNext", "ListLoadNextW",
                                          "ListCloseWindow", "ListGetDetectString", "ListSetDefaultParams",
                                          "ListSendCommand"};
  EXPECT_EQ(DefinedDynamicSymbols(), expected);
}

TEST(LinuxLibrary, WithoutAQtApplicationEveryViewerIsRefused) {
  void* library = dlopen(PICTARA_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Load = void* (*)(void*, char*, int);
  using LoadW = void* (*)(void*, char16_t*, int);
  using LoadNext = int (*)(void*, void*, char*, int);
  using Detect = void (*)(char*, int);
  using Params = void (*)(void*);
  using Command = int (*)(void*, int, int);
  auto load = reinterpret_cast<Load>(dlsym(library, "ListLoad"));
  auto loadW = reinterpret_cast<LoadW>(dlsym(library, "ListLoadW"));
  auto next = reinterpret_cast<LoadNext>(dlsym(library, "ListLoadNext"));
  auto detect = reinterpret_cast<Detect>(dlsym(library, "ListGetDetectString"));
  auto params = reinterpret_cast<Params>(dlsym(library, "ListSetDefaultParams"));
  auto command = reinterpret_cast<Command>(dlsym(library, "ListSendCommand"));
  ASSERT_TRUE(load && loadW && next && detect && params && command);

  std::string file = std::string(PICTARA_FIXTURES) + "/viewer/square100.svg";
  int fakeParent = 0;
  EXPECT_EQ(load(&fakeParent, file.data(), 0), nullptr);
  std::u16string wide(file.begin(), file.end());
  EXPECT_EQ(loadW(&fakeParent, wide.data(), 0), nullptr);
  EXPECT_EQ(next(&fakeParent, &fakeParent, file.data(), 0), 1);
  EXPECT_EQ(command(&fakeParent, 1, 0), 1) << "the host's Copy reaches no widget";

  // The detect string is the same as the Windows libraries', cut to the host's buffer.
  char buffer[2048];
  detect(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, R"(MULTIMEDIA & ext="SVG"|ext="SVGZ")");
  char small[11];
  detect(small, sizeof small);
  EXPECT_STREQ(small, "MULTIMEDIA");
  // The host's default parameters arrive larger than the interface's structure: accepted as they are.
  std::array<unsigned char, 32012> params32012{};
  params(params32012.data());
  dlclose(library);
}

}  // namespace
