#include "render/convert.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "base/ascii.h"
#include "platform/answer_callers.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/png_follow.h"
#include "platform/png_simple.h"
#include "base/utf.h"
#include "platform/load_trace.h"
#include "render/late_outputs.h"
#include "render/temp_name.h"
#include "settings/settings.h"
#include "svginfo/svg_info.h"
#include "svginfo/zip_reader.h"

namespace pictara {

namespace {

// Only this much of the drawing's text is read for its size.
constexpr int64_t kSizeReadLimit = 102400;
// Short names are asked for with a buffer of this many characters.
constexpr size_t kShortNameBuffer = 260;
// Names this long (in UTF-16 units) need the long-name prefix on Windows.
constexpr size_t kLongNameLength = 256;
constexpr int kSizeDpi = 90;

#ifdef _WIN32
constexpr std::string_view kExeSuffix = ".exe";
#else
constexpr std::string_view kExeSuffix = "";
#endif
constexpr std::string_view kMagickFolder = sizeof(void*) == 8 ? "ImageMagick_x64" : "ImageMagick_x32";

// One temporary file and its one owner: deleted when the owner goes out of scope, on every path
// (returns and exceptions alike), unless handed on with Release.
class TTempFile {
 public:
  explicit TTempFile(TConvertServices& services) : services_(services) {}
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() { Remove(); }

  void Own(std::string name) {
    Remove();
    name_ = std::move(name);
  }
  const std::string& Name() const { return name_; }
  bool Owns() const { return !name_.empty(); }
  void Remove() {
    DeleteConverterOutput(name_, services_);
    name_.clear();
  }
  std::string Release() { return std::exchange(name_, std::string()); }

 private:
  TConvertServices& services_;
  std::string name_;
};

std::string NewTempName(TConvertServices& services, std::string_view extension) {
  return NewTempFileName(services.TempFolder(), extension,
                         [&](const std::string& name) { return services.PathExists(name); });
}

// A ZIP-packed .svgz: unpacks the entry named like the file with extension ".svg" (letter case
// ignored, first match, entries in folders never match) into `unpacked`. Returns false when the
// file is no readable ZIP archive or lacks that entry; throws when the entry cannot be unpacked.
bool UnpackZippedSvg(const std::string& fileName, TTempFile& unpacked, TConvertServices& services) {
  if (!EqualsIgnoreAsciiCase(ExtractFileExt(fileName), ".svgz")) return false;
  const std::optional<std::string> bytes = ReadFileBytes(fileName);
  if (!bytes || ZipArchive(*bytes).status() != ZipArchive::Status::Ok) return false;

  const std::string tempName = NewTempName(services, ".svg");
  ZipSvgText packed = ExtractSvgFromZip(*bytes, fileName);
  if (packed.result == ZipSvgText::Result::Missing) return false;
  if (packed.result != ZipSvgText::Result::Found)
    throw std::runtime_error("Cannot unpack \"" + SvgEntryNameFor(fileName) + "\" from \"" +
                             fileName + "\"");
  unpacked.Own(tempName);
  if (!services.WriteFileBytes(tempName, packed.text))
    throw std::runtime_error("Cannot create file \"" + tempName + "\"");
  return true;
}

}  // namespace

std::string ConverterProgramFor(TConverter converter, const TSettings& settings, TConvertServices& services) {
  if (converter == TConverter::Inkscape) return settings.InkscapePath;
  std::string program;
  if (converter == TConverter::ImageMagick) {
    program = services.PluginFolder() + std::string(kMagickFolder) + kPathSeparator + "convert" +
              std::string(kExeSuffix);
    if (!settings.ImageMagickPath.empty() && services.FileExists(settings.ImageMagickPath))
      program = settings.ImageMagickPath;
  } else if (!settings.RSVGPath.empty()) {
    program = settings.RSVGPath;
  } else {
    program = services.PluginFolder() + "rsvg" + kPathSeparator + "rsvg-convert" +
              std::string(kExeSuffix);
    // Linux installations keep the converter in the system, not beside the plug-in.
    if (!services.FileExists(program)) {
      if (auto onPath = services.FindProgramOnPath("rsvg-convert")) program = *onPath;
    }
  }
  return program;
}

std::string AddLongPathPrefix(const std::string& FileName) {
  if (Utf16Length(FileName) < kLongNameLength || FileName.find("\\\\?\\") != std::string::npos)
    return FileName;
  if (FileName.starts_with("\\\\")) return "\\\\?\\UNC\\" + FileName.substr(2);
  return "\\\\?\\" + FileName;
}

std::string TConvertServices::LongName(const std::string& name) {
#ifdef _WIN32
  return AddLongPathPrefix(name);
#else
  return name;
#endif
}
bool TConvertServices::FileExists(const std::string& name) { return pictara::FileExists(name); }
bool TConvertServices::PathExists(const std::string& name) { return pictara::PathExists(name); }
std::optional<FileEntry> TConvertServices::ReadFileEntry(const std::string& name) {
  return pictara::ReadFileEntry(name);
}
std::string TConvertServices::TempFolder() { return pictara::TempFolder(); }
std::optional<std::string> TConvertServices::ShortPathName(const std::string& name,
                                                           size_t bufferChars) {
  return pictara::ShortPathName(name, bufferChars);
}
bool TConvertServices::CopyFileOver(const std::string& from, const std::string& to) {
  return pictara::CopyFileOver(from, to);
}
bool TConvertServices::DeleteFileName(const std::string& name) {
  return pictara::DeleteFileName(name);
}
bool TConvertServices::WriteFileBytes(const std::string& name, std::string_view data) {
  return pictara::WriteFileBytes(name, data);
}
int32_t TConvertServices::RunAndWait(const std::string& program, const std::string& parameters,
                                     const std::string& directory, TShowMode showMode,
                                     bool highPriority, uint32_t timeoutMs, TRunControl* control) {
  return pictara::RunAndWait(program, parameters, directory, showMode, highPriority, timeoutMs,
                             control);
}
std::unique_ptr<TStartedProcess> TConvertServices::StartProcess(const std::string& program,
                                                                const std::string& parameters,
                                                                const std::string& directory,
                                                                TShowMode showMode,
                                                                TProcessPriority priority) {
  return pictara::StartProcess(program, parameters, directory, showMode, priority);
}
bool TConvertServices::RemoveIfExists(const std::string& name) {
  return !PathExists(name) || DeleteFileName(name) || !PathExists(name);
}
std::string TConvertServices::PluginFolder() { return ModuleFolder(); }
std::optional<std::string> TConvertServices::FindProgramOnPath(const std::string& name) {
  return pictara::FindProgramOnPath(name);
}

namespace {
thread_local TWhileConvertingScope* gWhileConverting = nullptr;
}  // namespace

TWhileConvertingScope::TWhileConvertingScope(std::function<void()> work)
    : work_(std::move(work)), previous_(gWhileConverting) {
  gWhileConverting = this;
}

TWhileConvertingScope::~TWhileConvertingScope() { gWhileConverting = previous_; }

void TWhileConvertingScope::RunNow() {
  // Taken out first: work that throws is not tried a second time.
  if (std::function<void()> work = std::exchange(work_, nullptr)) work();
}

void TWhileConvertingScope::RunPending() {
  if (gWhileConverting) gWhileConverting->RunNow();
}

TConvertServices& SystemConvertServices() {
  static TConvertServices services;
  return services;
}

void DeleteLateOutputs(bool mayBlock) {
  LateOutputs().Sweep([](const std::string& name) { return SystemConvertServices().RemoveIfExists(name); },
                      mayBlock);
}

void DeleteConverterOutput(const std::string& name, TConvertServices& services) {
  if (!name.empty() && !services.RemoveIfExists(name)) LateOutputs().AddUndeleted(name);
}

void DeleteConverterOutput(const std::string& name) { DeleteConverterOutput(name, SystemConvertServices()); }

std::string KeptInputFor(const std::string& FileName, const TSettings& settings, TConvertServices& services) {
  const std::string input = services.LongName(FileName);
  TTempFile kept(services);
  if (UnpackZippedSvg(input, kept, services)) return kept.Release();
  if (!settings.UseRSVGHelper) return {};
  if (input.find("\\\\?\\UNC\\") == std::string::npos && services.ShortPathName(input, kShortNameBuffer)) return {};
  kept.Own(NewTempName(services, ".svg"));
  if (!services.CopyFileOver(input, kept.Name())) return {};
  return kept.Release();
}

TConvertFacts GatherConvertFacts(const TConvertRequest& request, const TSettings& settings,
                                 TConvertServices& services) {
  TConvertFacts facts;
  TTraceScope names("temporary names and copies");
  LateOutputs().Sweep([&](const std::string& name) { return services.RemoveIfExists(name); });
  facts.Input = services.LongName(request.FileName);

  // A ZIP-packed drawing goes to the converter unpacked; the gzip form is passed as it is.
  TTempFile unpacked(services);
  if (UnpackZippedSvg(facts.Input, unpacked, services)) facts.Input = services.LongName(unpacked.Name());

  facts.Program = ConverterProgramFor(request.Converter, settings, services);
  facts.ProgramExists = !facts.Program.empty() && services.FileExists(facts.Program);
  if (!facts.ProgramExists) {
    facts.Unpacked = unpacked.Release();
    return facts;
  }

  facts.Output = NewTempName(services, request.Converter == TConverter::ImageMagick ? ".bmp" : ".png");
  // A network name has no short form.
  if (facts.Input.find("\\\\?\\UNC\\") == std::string::npos) {
    facts.ShortInput = services.ShortPathName(facts.Input, kShortNameBuffer);
    if (facts.ShortInput) {
      const size_t prefix = facts.ShortInput->find("\\\\?\\");
      if (prefix != std::string::npos) facts.ShortInput->erase(prefix, 4);
    }
  }
  if (!facts.ShortInput) facts.CopyName = NewTempName(services, ".svg");
  if (auto shortFolder = services.ShortPathName(ExtractFilePath(facts.Output), kShortNameBuffer)) {
    std::string folder = *shortFolder;
    if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
    facts.Output = folder + ExtractFileName(facts.Output);
  }
  names.End();

  TTraceScope sizeRead("size read");
  if (const auto text = OpenSvgStream(facts.Input, kSizeReadLimit)) {
    TSVGInfo info;
    if (ReadSvgInfo(*text, info)) {
      CalcSvgPixelSize(info, kSizeDpi);
      facts.Natural = {info.IntWidth, info.IntHeight};
    }
  }
  facts.Unpacked = unpacked.Release();
  return facts;
}

namespace {

// Reads what the converter has written since the last call and decodes what it completes, a
// little at a time: the wait answers the host between calls.
// Nothing escapes it: without memory for what was read, the decode after the exit does it all.
TWaitWork FollowOutput(TPngFollower& follower, TGrowingFile& file) noexcept {
  TTraceScope trace("decode while the converter writes (within converter run)");
  constexpr size_t kReadStep = size_t{1} << 20;
  constexpr size_t kDecodeStep = size_t{512} << 10;
  try {
    std::string more;
    const size_t got = file.ReadMore(more, kReadStep);
    follower.Append(more);
    const bool again = follower.Step(kDecodeStep);
    if (!follower.Finished()) return again || got == kReadStep ? TWaitWork::AtOnce : TWaitWork::Later;
  } catch (...) {
  }
  file.Close();
  return TWaitWork::Done;
}

// The wait's set-up: the time limit, and for a viewer's load the window to keep alive and the
// work beside the converter.
TRunControl RunControlFor(const TConvertPlan& plan) {
  TRunControl control;
  const bool responsive = plan.ResponsiveWait;
  if (responsive) control.ResponsiveWindow = TResponsiveWaitScope::Current();
  control.Responsive = responsive;
  control.WhileRunning = [responsive, raster = plan.Raster](TRunControl& c) {
    TWhileConvertingScope::RunPending();
    // The picture's memory, for a load that keeps some ready (the decode after the exit need not
    // touch a fresh block then).
    TTraceScope memory("picture memory made ready");
    // The host's waiting threads are answered between megabytes, unless the load is to block.
    void (*const between)() = responsive ? &AnswerWaitingCallersIfDue : nullptr;
    TPictureMemoryScope::Prepare(SimplePngDecodeBytes(raster), between);
    // And for its drawable form, which the first paint makes: four bytes a pixel at most.
    if (raster.IsPositive())
      PrepareDrawableMemory(static_cast<size_t>(
                                std::min<uint64_t>(uint64_t{TPictureMemoryScope::kLargestBlock} + 1,
                                                   (uint64_t(raster.width) + 1) * (uint64_t(raster.height) + 1) * 4)),
                            between);
    memory.End();
    // The window to keep alive may have been made just now.
    if (responsive) c.ResponsiveWindow = TResponsiveWaitScope::Current();
  };
  // A load's picture is decoded as far as the converter has written it while it still runs.
  if (responsive && plan.FollowOutput) {
    if (std::shared_ptr<TPngFollower> follower = TPngFollowScope::Begin(SimplePngDecodeBytes(plan.Raster))) {
      auto file = std::make_shared<TGrowingFile>(plan.Output);
      control.WhileWaiting = [follower, file] { return FollowOutput(*follower, *file); };
    }
  }
  return control;
}

// A converter still running after the wait: whatever it writes from now on is deleted once it has
// exited.
void LeaveLate(TRunControl& control, const std::string& output) {
  if (control.Abandoned) LateOutputs().Add(std::move(control.Abandoned), output);
}

// The converter has been waited for: its output, when it wrote a file with something in it.
std::string JudgeOutput(const TRunControl& control, TTempFile& output, TConvertServices& services) {
  TTraceScope judgement("output judgement");
  int64_t size = -1;
  if (control.Cancelled) {
    // Given up by the user: what the ended converter left is no picture (size stays -1).
  } else if (services.PathExists(output.Name())) {
    const std::optional<FileEntry> entry = services.ReadFileEntry(output.Name());
    if (entry && !entry->isFolder) size = entry->size;
  } else {
    output.Release();  // nothing was written: nothing to delete
  }
  return size > 0 ? output.Release() : std::string();
}

// The plan's temporary files, each deleted when its owner is done.
class TPlanTemporaries {
 public:
  TPlanTemporaries(const TConvertPlan& plan, TConvertServices& services) : plan_(plan), services_(services) {}
  ~TPlanTemporaries() { Remove(TTempOwner::Input); }
  TPlanTemporaries(const TPlanTemporaries&) = delete;
  TPlanTemporaries& operator=(const TPlanTemporaries&) = delete;
  // Deletes those of that owner (and the run's along with the input's).
  void Remove(TTempOwner owner) {
    for (const TPlannedTemp& t : plan_.Temporaries)
      if (t.Owner == TTempOwner::Run || owner == TTempOwner::Input) DeleteConverterOutput(t.Name, services_);
  }

 private:
  const TConvertPlan& plan_;
  TConvertServices& services_;
};

}  // namespace

namespace {

// The end of every executed plan: `wait` runs the converter or waits for the one running (a
// TRunControl to fill in); then what outlived the wait goes to the late outputs, the run's own
// temporaries go, and the output is judged. The temporaries and a rejected output are deleted on
// every path.
TConvertResult WaitAndJudge(const TConvertPlan& plan, TConvertServices& services,
                            const std::function<void(TRunControl&)>& wait) {
  TPlanTemporaries temporaries(plan, services);
  TConvertResult result;
  result.Natural = plan.Natural;
  TTempFile output(services);
  output.Own(plan.Output);
  TRunControl control = RunControlFor(plan);
  try {
    wait(control);
  } catch (...) {
    // The work beside the converter failed and the converter was ended; one that would not go
    // may still write its output.
    LeaveLate(control, output.Name());
    throw;
  }
  LeaveLate(control, output.Name());
  temporaries.Remove(TTempOwner::Run);
  result.Output = JudgeOutput(control, output, services);
  result.Cancelled = control.Cancelled;
  return result;
}

}  // namespace

namespace {

// A copy the plan asks for, made; false when it could not be.
bool MakeCopy(const TConvertPlan& plan, TConvertServices& services) {
  TTraceScope copies("temporary names and copies");
  return plan.CopyTo.empty() || services.CopyFileOver(plan.CopyFrom, plan.CopyTo);
}

}  // namespace

TConvertResult RunConversionPlan(const TConvertPlan& plan, TConvertServices& services) {
  if (!plan.Runs || !MakeCopy(plan, services)) {
    TPlanTemporaries temporaries(plan, services);
    DeleteConverterOutput(plan.Output, services);
    return {};
  }
  return WaitAndJudge(plan, services, [&](TRunControl& control) {
    services.RunAndWait(plan.Program, plan.Arguments, plan.WorkingFolder, TShowMode::Hidden,
                        plan.Priority == TProcessPriority::High, plan.TimeoutMs, &control);
  });
}

TConvertResult ConvertSvg(const TConvertRequest& request, const TSettings& settings,
                          TConvertServices& services) {
  const TConvertFacts facts = GatherConvertFacts(request, settings, services);
  TTempFile unpacked(services);
  unpacked.Own(facts.Unpacked);  // handed on to the plan's temporaries below
  const TConvertPlan plan = PlanConversion(request, facts, settings);
  unpacked.Release();
  return RunConversionPlan(plan, services);
}

TConvertResult ConvertSvg(const TConvertRequest& request) {
  return ConvertSvg(request, Settings(), SystemConvertServices());
}

TRunningConversion::TRunningConversion(TConvertPlan plan, std::unique_ptr<TStartedProcess> process,
                                       TConvertServices& services)
    : plan_(std::move(plan)), process_(std::move(process)), services_(services) {}

TRunningConversion::~TRunningConversion() { End(); }

bool TRunningConversion::Poll() { return done_ || !process_ || process_->HasExited(); }

void TRunningConversion::SetPriority(TProcessPriority priority) {
  if (process_ && !done_) process_->SetPriority(priority);
}

void TRunningConversion::DeleteTemporaries() {
  TPlanTemporaries temporaries(plan_, services_);
}

void TRunningConversion::End() {
  if (done_) return;
  done_ = true;
  // Given a moment to go; one that would not is remembered with its output until it has.
  constexpr uint32_t kEndedExitMs = 5000;
  if (process_ && !process_->Terminate(kEndedExitMs)) {
    LateOutputs().Add(std::move(process_), plan_.Output);
  } else {
    DeleteConverterOutput(plan_.Output, services_);
  }
  process_.reset();
  DeleteTemporaries();
}

TConvertResult TRunningConversion::Wait(TProcessPriority priority) {
  if (done_) return {};
  done_ = true;
  if (!process_) {
    DeleteConverterOutput(plan_.Output, services_);
    DeleteTemporaries();
    return {};
  }
  process_->SetPriority(priority);
  return WaitAndJudge(plan_, services_, [this](TRunControl& control) {
    WaitForProcess(std::move(process_), plan_.TimeoutMs, &control);
  });
}

std::unique_ptr<TRunningConversion> StartConversion(const TConvertRequest& request,
                                                    const TSettings& settings,
                                                    TConvertServices& services) {
  const TConvertFacts facts = GatherConvertFacts(request, settings, services);
  TTempFile unpacked(services);
  unpacked.Own(facts.Unpacked);
  TConvertPlan plan = PlanConversion(request, facts, settings);
  if (!plan.Runs) return nullptr;
  TTempFile copy(services);
  copy.Own(plan.CopyTo);
  if (!MakeCopy(plan, services)) return nullptr;
  std::unique_ptr<TStartedProcess> process =
      services.StartProcess(plan.Program, plan.Arguments, plan.WorkingFolder, TShowMode::Hidden, plan.Priority);
  if (!process) {
    DeleteConverterOutput(plan.Output, services);
    return nullptr;
  }
  unpacked.Release();
  copy.Release();
  return std::make_unique<TRunningConversion>(std::move(plan), std::move(process), services);
}

}  // namespace pictara
