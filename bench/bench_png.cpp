// Decoding the converters' PNG pictures: our direct decoder against libpng (its simplified API, to
// 8-bit RGB or RGBA as the file has it) on the same files, then Pillow (bench/pillow_decode.py) on them too, processor times
// side by side. The files are made at start by rsvg-convert from the test drawings, as the plug-in
// gets them.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/picture.h"
#include "platform/png_simple.h"

namespace {

// One drawing rendered at width x height; the name keys its PNG file, its cached bytes, the
// benchmark label and the Pillow result line.
struct Case {
  const char* name;
  const char* drawing;  // under tests/fixtures
  int width, height;
};
// The benchmarks' range(0) argument indexes this array, one run per entry as registered by Cases.
const Case kCases[] = {{"screen1920x1080", "viewer/screen1920x1080.svg", 1920, 1080},
                       {"typical800x600", "convert/typical800x600.svg", 800, 600},
                       {"filters800x600", "viewer/filters800x600.svg", 800, 600},
                       {"icon16", "viewer/icon16.svg", 16, 16}};

// PICTARA_SOURCE_DIR must expand to a string literal, since it is joined to "/bench/" by literal
// concatenation; the drawings are then reached through "../tests/fixtures/".
std::string SourceFolder() { return PICTARA_SOURCE_DIR "/bench/"; }

std::string Folder() {
  // Made once, on the first call; if mkdtemp fails the files go straight into /tmp.
  static const std::string folder = [] {
    char pattern[] = "/tmp/pictara-bench-png-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

std::string PngOf(const Case& c) { return Folder() + c.name + ".png"; }

// Renders the case's PNG on first use and caches its bytes; std::map nodes do not move, so the
// returned reference stays valid. A failed render is only reported, and the bytes read may then be
// empty.
const std::string& BytesOf(const Case& c) {
  static std::map<std::string, std::string> files;
  auto it = files.find(c.name);
  if (it != files.end()) return it->second;
  const std::string command = "rsvg-convert -w " + std::to_string(c.width) + " -h " + std::to_string(c.height) +
                              " -o '" + PngOf(c) + "' '" + SourceFolder() + "../tests/fixtures/" + c.drawing + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  std::ifstream in(PngOf(c), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return files[c.name] = bytes.str();
}

// The image is made inside the loop, so its allocation is part of the timed decode.
void BM_DecodeSimplePng(benchmark::State& state) {
  const std::string& bytes = BytesOf(kCases[state.range(0)]);
  for (auto _ : state) {
    pictara::PngImage image;
    if (pictara::DecodeSimplePng(bytes, image) != pictara::SimplePngResult::Decoded)
      state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetLabel(kCases[state.range(0)].name);
}

void BM_Libpng(benchmark::State& state) {
  const std::string& bytes = BytesOf(kCases[state.range(0)]);
  // Kept outside the loop: after the first resize to the same size, later iterations reuse its
  // storage.
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) state.SkipWithError(image.message);
    // The file's own layout, as ours keeps it: RGB stays RGB, no alpha is added.
    image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use packed rows of width times channels.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError(image.message);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(kCases[state.range(0)].name);
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) b->Arg(i);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DecodeSimplePng)->Apply(Cases);
BENCHMARK(BM_Libpng)->Apply(Cases);

// Keeps each run's processor time per iteration (ms) by benchmark and case.
class Collector : public benchmark::ConsoleReporter {
 public:
  // With repetitions, the median aggregate is written after the iterations under the same function
  // and label keys, so it replaces them; the label is the case name set by SetLabel.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        cpuMs[r.run_name.function_name][r.report_label] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::map<std::string, double>> cpuMs;
};

// Runs the Python script on the same PNGs with stderr merged in, keeps each file's processor time,
// and echoes every line that does not parse. If popen fails, no lines are read and the Pillow
// column is 0.
void CompareWithPillow(Collector& ours) {
  std::string files;
  for (const Case& c : kCases) files += " '" + PngOf(c) + "'";
  const std::string command = "/usr/bin/python3 '" + SourceFolder() + "pillow_decode.py'" + files + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<std::string, double> pillow;
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) {
    char name[128] = {};
    double wall = 0, cpu = 0;
    // %127[^.] stops at the first dot, so the name read is the case name, which has no dots.
    if (std::sscanf(line, "pillow/%127[^.].png wall %lf ms cpu %lf ms", name, &wall, &cpu) == 3) pillow[name] = cpu;
    else std::fputs(line, stdout);
  }
  std::printf("\n%-18s %10s %10s %10s %12s %12s\n", "processor ms", "ours", "libpng", "Pillow", "libpng/ours",
              "Pillow/ours");
  for (const Case& c : kCases) {
    const double a = ours.cpuMs["BM_DecodeSimplePng"][c.name], b = ours.cpuMs["BM_Libpng"][c.name];
    // Ratios above 1 mean ours is faster: ours 2.0 ms against libpng 3.0 ms prints 1.50x. A
    // missing time gives 0.
    const double p = pillow.count(c.name) ? pillow[c.name] : 0;
    std::printf("%-18s %10.3f %10.3f %10.3f %11.2fx %11.2fx\n", c.name, a, b, p, a > 0 ? b / a : 0, a > 0 ? p / a : 0);
  }
}

}  // namespace

// The benchmarks must run first, because BytesOf writes the PNGs that the Pillow comparison reads;
// only then are the files and the folder removed.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  CompareWithPillow(collector);
  for (const Case& c : kCases) std::remove(PngOf(c).c_str());
  std::remove(Folder().c_str());
  return 0;
}
