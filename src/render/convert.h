// SVG/SVGZ file to raster file: runs an external converter (rsvg-convert, ImageMagick convert or
// Inkscape) that writes a PNG (BMP for ImageMagick) into the temporary folder.
//
// A conversion goes in three steps: the facts that need the file system are gathered
// (GatherConvertFacts), the plan is decided from request and facts alone (PlanConversion in
// render/convert_plan.h), and the plan is carried out: at once and waited for (RunConversionPlan,
// ConvertSvg), or started to run beside the caller (StartConversion).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "platform/files.h"
#include "platform/process.h"
#include "render/convert_plan.h"

namespace pictara {

struct TSettings;

// A name of 256 UTF-16 characters or more that does not contain "\\?\" gets the long-name prefix:
// a network name "\\server\..." becomes "\\?\UNC\server\...", any other name "\\?\" + name.
std::string AddLongPathPrefix(const std::string& FileName);

// Everything a conversion asks of the system. The default methods call the real platform; tests
// override single methods to reach what the system does not show on demand (no short name, a
// failing copy, a temporary folder with a blank, long network names).
class TConvertServices {
 public:
  virtual ~TConvertServices() = default;
  // The name in the form handed to the system: AddLongPathPrefix on Windows, unchanged on Linux.
  virtual std::string LongName(const std::string& name);
  virtual bool FileExists(const std::string& name);
  virtual bool PathExists(const std::string& name);
  virtual std::optional<FileEntry> ReadFileEntry(const std::string& name);
  virtual std::string TempFolder();
  virtual std::optional<std::string> ShortPathName(const std::string& name, size_t bufferChars);
  virtual bool CopyFileOver(const std::string& from, const std::string& to);
  virtual bool DeleteFileName(const std::string& name);
  virtual bool WriteFileBytes(const std::string& name, std::string_view data);
  virtual int32_t RunAndWait(const std::string& program, const std::string& parameters,
                             const std::string& directory, TShowMode showMode, bool highPriority,
                             uint32_t timeoutMs, TRunControl* control);
  // Starts a converter without waiting for it (a conversion run in the background).
  virtual std::unique_ptr<TStartedProcess> StartProcess(const std::string& program,
                                                        const std::string& parameters,
                                                        const std::string& directory,
                                                        TShowMode showMode, TProcessPriority priority);
  // Deletes the file when it exists (a late output; see render/late_outputs.h); true when it is
  // gone.
  bool RemoveIfExists(const std::string& name);
  // The folder of the plug-in library, with its trailing separator.
  virtual std::string PluginFolder();
  // Linux only: a program of that name on PATH (the real method answers nullopt on Windows).
  virtual std::optional<std::string> FindProgramOnPath(const std::string& name);
};

// While alive, the next conversion on this thread runs `work` once its converter has started and
// before it waits for it: the viewer builds its windows meanwhile. Work that has not run when the
// conversion returns (no converter was started, or a stand-in converted) is left to RunNow.
class TWhileConvertingScope {
 public:
  explicit TWhileConvertingScope(std::function<void()> work);
  ~TWhileConvertingScope();
  TWhileConvertingScope(const TWhileConvertingScope&) = delete;
  TWhileConvertingScope& operator=(const TWhileConvertingScope&) = delete;
  // The work, unless it has run already.
  void RunNow();
  // For the converter: the work of the innermost scope on this thread, once.
  static void RunPending();

 private:
  std::function<void()> work_;
  TWhileConvertingScope* previous_;
};

// The services backed by the real system.
TConvertServices& SystemConvertServices();

// Deletes what converters left running after their time limit have written since, for those that
// have exited; the library calls it when it unloads (the converter before each conversion).
void DeleteLateOutputs(bool mayBlock);

// Deletes a converter's output file once its owner is done with it. A file that cannot be deleted
// now (a process the converter started still holds it open) is deleted by a later conversion or
// when the library unloads.
void DeleteConverterOutput(const std::string& name, TConvertServices& services);
void DeleteConverterOutput(const std::string& name);

// A conversion's outcome.
struct TConvertResult {
  // The raster file, which the caller owns and must delete or move; empty when the conversion
  // failed.
  std::string Output;
  // The drawing's own size at 90 pixels per inch (0 when unknown or nothing was run).
  Size Natural;
  // The user gave the conversion up (Esc during the responsive wait): no picture, and no failure
  // of the file either.
  bool Cancelled = false;
};

// The drawing as later renders of parts of it (rsvg-convert with a region) should read it, made
// once for a shown picture so that each render need not make it again: the entry of a ZIP-packed
// .svgz unpacked, or, for a name without a short form, the copy rsvg-convert's helper would make.
// Empty when the file can be read as it is. The caller owns the file and deletes it with the
// picture. Throws as GatherConvertFacts when a ZIP entry cannot be unpacked.
std::string KeptInputFor(const std::string& FileName, const TSettings& settings, TConvertServices& services);

// The converter program the settings choose for the renderer (its path as the conversion would
// run it); empty when none is configured. Whether it exists is not checked.
std::string ConverterProgramFor(TConverter converter, const TSettings& settings, TConvertServices& services);

// Step one of a conversion: what the file system says about the request. Sweeps the late outputs
// first. A ZIP-packed drawing is unpacked into the temporary folder (facts.Unpacked, which the
// caller owns from here on); throws, after removing that file, when it cannot be unpacked. With no
// program to run, nothing past the program is gathered.
TConvertFacts GatherConvertFacts(const TConvertRequest& request, const TSettings& settings,
                                 TConvertServices& services);

// Step three, the executor: makes the plan's copy, runs the converter and waits for it as the
// settings said when the plan was made (time limit; on the thread of a viewer's load, with
// ResponsiveWait, the host's windows stay alive and Esc gives up), judges the output and deletes
// the plan's temporary files on every path. Work beside the converter (TWhileConvertingScope)
// that throws ends the converter; the exception passes on.
TConvertResult RunConversionPlan(const TConvertPlan& plan, TConvertServices& services);

// The three steps: converts the request's drawing into a raster file.
TConvertResult ConvertSvg(const TConvertRequest& request, const TSettings& settings,
                          TConvertServices& services);
TConvertResult ConvertSvg(const TConvertRequest& request);

// A conversion started without waiting for it: its converter runs at the request's priority
// while the caller goes on (no thread of ours). Poll it, end it, or hand it to a load with Wait.
// Dropped before Wait, it is ended: nothing of it is left. The services must outlive it.
class TRunningConversion {
 public:
  TRunningConversion(TConvertPlan plan, std::unique_ptr<TStartedProcess> process,
                     TConvertServices& services);
  ~TRunningConversion();
  TRunningConversion(const TRunningConversion&) = delete;
  TRunningConversion& operator=(const TRunningConversion&) = delete;

  const TConvertPlan& Plan() const { return plan_; }
  // True once the converter has exited (or was never started).
  bool Poll();
  void SetPriority(TProcessPriority priority);
  // Ends the converter and deletes its output and temporary files; a file that cannot go yet
  // (the converter would not exit, or something holds it) is left to the late-outputs list.
  void End();
  // The rest of the conversion as a load waits for it (RunConversionPlan's wait and judgement),
  // the process raised to `priority` first. Once only; afterwards the conversion is done.
  TConvertResult Wait(TProcessPriority priority);

 private:
  void DeleteTemporaries();
  TConvertPlan plan_;
  std::unique_ptr<TStartedProcess> process_;
  TConvertServices& services_;
  bool done_ = false;
};

// Gathers the facts, plans and starts the converter; null when the plan does not run, or the
// converter could not be started (nothing is left behind then). Throws as GatherConvertFacts.
std::unique_ptr<TRunningConversion> StartConversion(const TConvertRequest& request,
                                                    const TSettings& settings,
                                                    TConvertServices& services);

}  // namespace pictara
