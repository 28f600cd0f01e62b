#include "viewer/fm_svg.h"

#include <utility>

#include "platform/answer_callers.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/module.h"
#include "platform/png_follow.h"
#include "platform/load_trace.h"
#include "render/raster.h"
#include "render/temp_name.h"
#include "render/wic_resize.h"
#include "viewer/busy_cursor.h"
#include "viewer/clipboard_copy.h"
#include "viewer/colours.h"
#include "viewer/convert_file.h"
#include "viewer/error_report.h"
#include "viewer/fit_toggle.h"
#include "viewer/status_text.h"

namespace pictara {

namespace {

// The converter's raster file belongs to the load that asked for it: deleted however the load ends.
class TRasterFile {
 public:
  explicit TRasterFile(std::string name) : name_(std::move(name)) {}
  ~TRasterFile() {
    TTraceScope deleted("raster file deleted");
    DeleteConverterOutput(name_);
  }
  TRasterFile(const TRasterFile&) = delete;
  TRasterFile& operator=(const TRasterFile&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

constexpr int32_t kUseScrollBoxSize = -1;

// How often the timer looks at the background work: often enough that a finished preparation is
// taken soon, rarely enough to cost nothing while idle; and while a detail render runs, about as
// often as the system's timers go, since the user waits for it.
constexpr uint32_t kBackgroundPollMs = 100;
constexpr uint32_t kRenderPollMs = 10;

Size ToSize(Size s) { return {s.width, s.height}; }
Size ToFormSize(Size s) { return {s.width, s.height}; }

}  // namespace

TImageBoxSetup ViewerImageBoxSetup(const TfmSVG& form, const TSettings& settings) {
  TImageBoxSetup setup;
  setup.ImageCenter = true;
  setup.ImageKeepPosition = true;
  setup.Proportional = true;
  setup.ImageFitOnlyBig = true;
  setup.ImageFitToWindow = true;
  setup.Color = form.GetBackgroundColor();
  setup.DrawBackground = settings.BackgroundImage;
  setup.Resample = true;
  return setup;
}

std::unique_ptr<TfmSVG> TfmSVG::CreateParented(const TViewerEnvironment& env, const std::string& FileName,
                                               uintptr_t& HandleResult, bool DarkMode) {
  TTraceScope setup("viewer set-up");
  std::unique_ptr<TfmSVG> form(new TfmSVG());
  form->convert_ = env.Convert;
  if (!form->convert_) {
    form->convert_ = [](const TConvertRequest& request) { return ConvertSvg(request); };
  }
  form->saveColorSettings_ = env.SaveColorSettings;
  if (!form->saveColorSettings_) form->saveColorSettings_ = [] { pictara::SaveColorSettings(); };
  form->pluginFolder_ = env.PluginFolder.empty() ? ModuleFolder() : env.PluginFolder;
  form->folder_ = TFolderSource::System();
  TStartConversionFunction start = env.StartConversion;
  if (!start) {
    start = [](const TConvertRequest& request) {
      return StartConversion(request, Settings(), SystemConvertServices());
    };
  }
  if (env.Now) form->now_ = env.Now;
  form->background_ = std::make_unique<TBackgroundWork>(std::move(start), form->now_);
  form->lastLoadEnded_ = form->now_();
  form->view_ = env.CreateView(*form);
  HandleResult = 0;
  IViewerView& view = *form->view_;

  form->FDontResizeSmall = Settings().DontResizeSmall;
  // With RereadIni the file's current values apply to everything below, the load included.
  if (Settings().RereadIni && env.RereadSettings) env.RereadSettings();

  // Everything the first conversion's size depends on is known before any window exists; the
  // windows are made while the converter runs (BuildWindows).
  form->IsDarkMode = DarkMode;
  view.ApplyDarkMode(BottomBarLook(DarkMode));
  // A layout that cannot be scaled still works at its designed size.
  try {
    view.ApplyLayout(ScaledFormLayout(view.ScreenPixelsPerInch()));
  } catch (...) {
    // Swallowed on purpose: the designed layout stays, and a viewer at the designed sizes is
    // better than none.
  }
  view.SetBounds(PlaceOverLister(view.ListerGeometry(), env.Is64BitBuild));

  form->OpenWidth = Settings().OpenWidth;
  form->OpenHeight = Settings().OpenHeight;
  setup.End();
  bool loaded = false;
  if (form->OpenWidth == kUseScrollBoxSize || form->OpenHeight == kUseScrollBoxSize) {
    // The first load fills the window; later loads keep asking for "the window size" (-1).
    const Size planned = view.ScrollBoxClientSize();
    struct TBackToMinusOne {
      TfmSVG& form;
      ~TBackToMinusOne() { form.OpenWidth = form.OpenHeight = kUseScrollBoxSize; }
    } backToMinusOne{*form};
    form->OpenWidth = planned.width;
    form->OpenHeight = planned.height;
    loaded = form->LoadSvg(FileName);
    // The windows came out at another size than their layout promised: render again to fill them.
    const Size made = view.ScrollBoxClientSize();
    if (loaded && !(made == planned)) {
      form->OpenWidth = made.width;
      form->OpenHeight = made.height;
      form->LoadSvg(FileName);
    }
    if (loaded) form->renderedForWindow_ = made;
  } else {
    loaded = form->LoadSvg(FileName);
  }
  form->BuildWindows();  // a load that failed before its converter started built nothing yet
  if (loaded) HandleResult = view.Handle();
  return form;
}

void TfmSVG::BuildWindows() {
  if (windowsBuilt_) return;
  windowsBuilt_ = true;
  TTraceScope creation("window and control creation");
  // The windows are made while the host's window thread is ours (the converter runs): the host's
  // other threads are answered between the steps, each of which leaves the form whole, unless
  // the load is to block the thread until the converter ends.
  const bool answer = Settings().ResponsiveWait;
  view_->CreateWindows();
  if (answer) AnswerWaitingCallersIfDue();
  imgMain = &view_->CreateImageBox(ViewerImageBoxSetup(*this, Settings()));
  if (answer) AnswerWaitingCallersIfDue();
  imagebox::TZoomImageBox& box = imgMain->Box();
  box.OnOptionsChange = [this] { ImageBoxOptionsChange(); };
  box.OnScroll = [this] { ImageBoxViewChanged(); };
  box.OnMouseDown = [this](imagebox::MouseSender, MouseButton button, ShiftState, int32_t, int32_t) {
    FormMouseDown(button);
  };
  // The chessboard is loaded now only when it shows from the start; otherwise at its first use.
  if (Settings().BackgroundImage) LoadBackgroundPicture();
  // The arrow glyphs too (the first viewer of the process decodes them, which under Wine has
  // taken up to a tenth of a second): not in the first show, after the converter has exited.
  if (answer) AnswerWaitingCallersIfDue();
  TTraceScope glyphs("arrow glyphs (within window and control creation)");
  AssignArrowGlyphs();
}

TfmSVG::~TfmSVG() {
  destroying_ = true;
  // Ends the converter of a preparation or render and deletes every prepared raster.
  background_.reset();
  ProbeOver();
  if (!detailInput_.empty()) DeleteConverterOutput(detailInput_);
  imgMain = nullptr;
  view_.reset();
  // Memory a load made ready for a first paint that never came.
  DropDrawableMemory();
}

bool TfmSVG::LoadSvg(const std::string& FileName) { return LoadFile(FileName) == TLoadOutcome::Loaded; }

std::optional<TConvertResult> TfmSVG::ConvertForLoad(const std::string& FileName, const std::string& Source,
                                                     const std::optional<TFileStamp>& stamp) {
  const TSettings& s = Settings();
  const TConvertRequest request = ConvertRequestFor(Source, {OpenWidth, OpenHeight}, FDontResizeSmall, s);
  if (!background_) return convert_(request);
  if (!s.PreloadNeighbours) {
    background_->DiscardAll();
    return convert_(request);
  }
  TPreparedForLoad taken =
      background_->TakeFor(PreparedKeyFor(FileName, stamp, {OpenWidth, OpenHeight}, FDontResizeSmall, s));
  if (taken.Running) {
    TTraceScope waiting("waiting for its preparation");
    return taken.Running->Wait(s.HighPriority ? TProcessPriority::High : TProcessPriority::Normal);
  }
  switch (taken.Use) {
    case TPreparedUse::Show: {
      TTraceScope prepared("taken from its preparation");
      TConvertResult result;
      result.Output = std::move(taken.Output);
      result.Natural = taken.Natural;
      return result;
    }
    case TPreparedUse::FailedLoad: return std::nullopt;
    case TPreparedUse::ConvertAfresh: break;
  }
  return convert_(request);
}

TLoadOutcome TfmSVG::LoadFile(const std::string& FileName) {
  // A load started from inside another one's wait (a message sent to the viewer meanwhile) would
  // pull the state out from under it; a viewer on its way out loads nothing.
  if (loading_ || closeDeferred_) return TLoadOutcome::Failed;
  TRestoreOnExit<bool> loading(loading_);
  loading_ = true;
  // The host's other threads are answered now and then through the load: a close they cause waits
  // until it returns, and a load into this viewer meanwhile is refused (above).
  TAnswerScope answering(true);
  const std::string Source = AddLongPathPrefix(FileName);
  TLoadTrace trace("load " + FileName);
  TBusyCursorScope hourglass(view_->Cursor());
  // The host's window thread stays alive while the converter runs; Esc gives up.
  TResponsiveWaitScope responsive(view_->Handle());
  // A viewer being built makes its windows while its first converter runs.
  TWhileConvertingScope meanwhile([this, &responsive] {
    BuildWindows();
    // A viewer closed meanwhile (by a message answered during the converter's head start) has no
    // window any more: the one it had stays named, so that the wait finds it gone and gives the
    // converter up instead of waiting for it unseen.
    if (view_->Handle()) responsive.SetWindow(view_->Handle());
  });
  // The conversion makes the picture's memory ready while its converter draws.
  TPictureMemoryScope pictureMemory;
  // ... and decodes its picture as far as the converter has written it.
  TPngFollowScope pngFollow;
  // Kept apart until the load has succeeded: a status shown meanwhile (the wait answers messages
  // sent to the viewer) still tells of the picture shown.
  TStopWatch watch;
  watch.Restart();
  const TSettings& s = Settings();
  // The file as the converter sees it: a render of a part of it later must show the same drawing.
  TTraceScope stampRead("file stamp");
  std::optional<TFileStamp> stamp = ReadFileStamp(FileName);
  stampRead.End();
  const std::optional<TConvertResult> convertedOrFailed = ConvertForLoad(FileName, Source, stamp);
  meanwhile.RunNow();
  if (!convertedOrFailed) return TLoadOutcome::Failed;
  const TConvertResult& converted = *convertedOrFailed;
  TRasterFile raster(converted.Output);
  ImageWidthFromFile = converted.Natural.width;
  ImageHeightFromFile = converted.Natural.height;
  // Esc: the user stopped the load; nothing is wrong with the file.
  if (converted.Cancelled) return TLoadOutcome::Stopped;
  if (raster.Name().empty() || !FileExists(raster.Name())) return TLoadOutcome::Failed;
  // Closed during the wait: the result is dropped (the raster file goes with `raster`).
  if (closeDeferred_ || view_->WindowDestroyed()) return TLoadOutcome::Failed;

  // Decoded before anything of the viewer changes: a damaged raster leaves the old picture.
  TTraceScope decode("raster decode");
  Picture picture = LoadRasterResult(raster.Name(), s.InternalConvertPNGtoBitmap);
  const int32_t bitsPerPixel = GetImageBitsPerPixel(picture);
  decode.End();
  // From the converter's exit to the shown viewer the host's window thread is ours: its other
  // threads are answered between the steps (and within the long ones, row by row).
  AnswerWaitingCallersIfDue();
  if (!imgMain) return TLoadOutcome::Failed;
  TTraceScope toBox("conversion to the box's format");
  ForgetDetail();
  loadedFile_ = FileName;
  loadedStamp_ = std::move(stamp);
  imgMain->SetPicture(std::move(picture));
  imgMain->SetResample(true);
  imgMain->SetResampleBackColor(GetImageBackgroundColor());
  // Every load starts fitted, big pictures only, whatever the fit toggle chose before.
  imgMain->Box().SetImageFitOnlyBig(true);
  imgMain->Box().SetImageFitToWindow(true);
  imgMain->UpdateImageInfo();
  toBox.End();
  AnswerWaitingCallersIfDue();
  FImageBPP = bitsPerPixel;
  OpenedFileName = Source;
  watch.Stop();
  StopWatch = watch;
  TTraceScope status("status and caption");
  UpdateStatus();
  lastLoadEnded_ = now_();
  RescheduleBackground();
  status.End();
  AnswerWaitingCallersIfDue();
  return TLoadOutcome::Loaded;
}

TLoadOutcome TfmSVG::LoadFileAtSize(const std::string& FileName, Size size) {
  TRestoreOnExit<int32_t> width(OpenWidth);
  TRestoreOnExit<int32_t> height(OpenHeight);
  OpenWidth = size.width;
  OpenHeight = size.height;
  return LoadFile(FileName);
}

bool TfmSVG::LoadSvgAtSize(const std::string& FileName, Size size) {
  return LoadFileAtSize(FileName, size) == TLoadOutcome::Loaded;
}

void TfmSVG::BackgroundTick(uint32_t inputIdleMs) {
  if (!background_ || loading_ || closeDeferred_ || destroying_) return;
  try {
    const TSettings& s = Settings();
    background_->Poll();
    // Renders of the part in view come first: the user is looking at it now.
    CrispTick(s);
    if (!s.PreloadNeighbours) {
      background_->DiscardPrepared();
    } else if (!background_->RenderRunning()) {
      const auto sinceLoad = now_() - lastLoadEnded_;
      const bool idle = inputIdleMs >= kPreloadIdleMs && sinceLoad >= std::chrono::milliseconds(kPreloadIdleMs);
      if (idle && !OpenedFileName.empty() && imgMain && !imgMain->GetPicture().Empty()) {
        // The size and option a step would load at now.
        bool dontEnlarge = FDontResizeSmall;
        const Size size = GetReloadSize(CheckedReloadMode, dontEnlarge);
        const TNeighbours neighbours = lookAhead_.Neighbours(FilesList, FileIndex, OpenedFileName, folder_);
        // A preparation that hangs would block every further one: it gets the loads' time limit,
        // or a minute when they have none (a load can be given up with Esc, a preparation cannot).
        const uint32_t limitMs = s.TimeOutSec > 0 ? static_cast<uint32_t>(s.TimeOutSec) * 1000u : kPreparationTimeLimitMs;
        background_->Tick(
            neighbours, preloadDirection_,
            [&](const std::string& file) { return PreparedKeyFor(file, ReadFileStamp(file), size, dontEnlarge, s); },
            [&](const std::string& file) { return ConvertRequestFor(AddLongPathPrefix(file), size, dontEnlarge, s); },
            limitMs);
      }
    }
  } catch (...) {
    // Preparing and detail renders are extras: whatever goes wrong here is left for a load to meet
    // and report, and nothing is shown from a timer.
    background_->EndRunning();
    runningDetail_.reset();
  }
  RescheduleBackground();
}

void TfmSVG::ImageBoxViewChanged() {
  lastViewChange_ = now_();
  viewChangeAnnounced_ = true;
  RescheduleBackground();
}

bool TfmSVG::CrispEnabled(const TSettings& s) const {
  return s.CrispZoom && ConverterFor(s.UseImageMagick, s.UseInkscape) == TConverter::Rsvg;
}

std::optional<TDetailView> TfmSVG::CurrentDetailView() const {
  if (!imgMain || !imgMain->HasWindow() || imgMain->GetPicture().Empty()) return std::nullopt;
  const Picture& picture = imgMain->GetPicture();
  return TDetailView{{picture.Width(), picture.Height()}, imgMain->PictureDisplayRect(), imgMain->Box().ClientSize()};
}

void TfmSVG::CrispTick(const TSettings& s) {
  TakeFinishedRender(s);
  const std::optional<TDetailView> view = CurrentDetailView();
  // Layout changes the box does not announce (a scroll set by a command) count from when they
  // are seen; announced ones from when they happened.
  if (view != lastView_) {
    lastView_ = view;
    if (!viewChangeAnnounced_) lastViewChange_ = now_();
  }
  viewChangeAnnounced_ = false;
  TDetailInputs in;
  in.Enabled = CrispEnabled(s);
  in.View = view;
  in.Settled = now_() - lastViewChange_ >= std::chrono::milliseconds(kCrispSettleMs);
  in.Shown = shownDetail_;
  if (runningDetail_) in.Running = runningDetail_->Placement;
  in.FailedAt = detailFailedAt_;
  std::string program;
  if (in.Enabled && view && ShownEnlarged(*view)) {
    program = ConverterProgramFor(TConverter::Rsvg, s, SystemConvertServices());
    in.Support = RegionSupportOf(program);
    const std::optional<TFileStamp> stamp = ReadFileStamp(loadedFile_);
    in.FileChanged = !stamp || !loadedStamp_ || !(*stamp == *loadedStamp_);
  }
  const TDetailStep step = PlanDetailStep(in);
  if (step.DropShown) {
    imgMain->ClearDetail();
    shownDetail_.reset();
  }
  if (step.EndRunning) {
    background_->EndRender();
    runningDetail_.reset();
    background_->TakeFinishedRender();  // the render just ended: nothing to take from it
  }
  if (step.StartProbe) StartRegionProbe(program, s);
  else if (step.Start) StartDetailRender(*step.Start, s);
}

void TfmSVG::StartDetailRender(const TDetailPlan& plan, const TSettings& s) {
  // The same input and additional arguments the load gave the converter, at the user's own
  // priority: the user is waiting for it.
  if (!detailInputMade_) {
    detailInputMade_ = true;
    try {
      detailInput_ = KeptInputFor(OpenedFileName, s, SystemConvertServices());
    } catch (...) {
      // Not to be unpacked now: each render tries for itself, and fails as a render.
      detailInput_.clear();
    }
  }
  TConvertRequest request = ConvertRequestFor(detailInput_.empty() ? OpenedFileName : detailInput_, {}, false, s);
  request.Region = plan.Region;
  request.Priority = TProcessPriority::Normal;
  bool started = false;
  try {
    started = background_->StartRender(TBackgroundKind::Detail, request, kDetailTimeLimitMs);
  } catch (...) {
    // A drawing that cannot be unpacked now: the enlarged picture stays, as for a failed render.
  }
  if (started) runningDetail_ = plan;
  else detailFailedAt_.push_back(plan.Placement.displayed);
}

void TfmSVG::StartRegionProbe(const std::string& program, const TSettings& s) {
  probeDrawing_ = NewTempFileName(TempFolder(), ".svg", [](const std::string& name) { return PathExists(name); });
  probeProgram_ = program;
  SetRegionSupport(program, TRegionSupport::Probing);
  bool started = false;
  if (WriteFileBytes(probeDrawing_, RegionProbeDrawing())) {
    TConvertRequest request = ConvertRequestFor(probeDrawing_, {}, false, s);
    request.Region = RegionProbeWindow();
    request.Priority = TProcessPriority::Normal;
    try {
      started = background_->StartRender(TBackgroundKind::Probe, request, kDetailTimeLimitMs);
    } catch (...) {
      started = false;
    }
  }
  if (started) return;
  // No probe to be had (no temporary file, no program to start): no detail renders either.
  SetRegionSupport(program, TRegionSupport::Unsupported);
  probeProgram_.clear();
  ProbeOver();
}

void TfmSVG::ProbeOver() {
  // A probe that did not finish leaves the question open for the next viewer.
  if (!probeProgram_.empty() && RegionSupportOf(probeProgram_) == TRegionSupport::Probing)
    SetRegionSupport(probeProgram_, TRegionSupport::Unknown);
  probeProgram_.clear();
  if (!probeDrawing_.empty()) DeleteConverterOutput(probeDrawing_);
  probeDrawing_.clear();
}

void TfmSVG::TakeFinishedRender(const TSettings& s) {
  std::optional<TFinishedRender> done = background_->TakeFinishedRender();
  if (done && done->Kind == TBackgroundKind::Probe && !probeProgram_.empty()) {
    TRasterFile output(done->Output);
    if (done->TimedOut) {
      const TRegionSupport known = NoteRegionProbeTimedOut(probeProgram_);
      TLoadTrace trace(std::string("window options probe: ran out of time") +
                       (known == TRegionSupport::Unsupported ? ", given up" : ", to be asked again"));
    } else if (!done->Ended) {
      const TRegionSupport verdict =
          output.Name().empty() ? TRegionSupport::Unsupported : JudgeRegionProbe(ReadFileBytes(output.Name()));
      SetRegionSupport(probeProgram_, verdict);
      TLoadTrace trace(std::string("window options probe: ") +
                       (verdict == TRegionSupport::Supported ? "supported" : "not supported"));
    }
    ProbeOver();
  } else if (done && done->Kind == TBackgroundKind::Detail && !done->Ended && runningDetail_) {
    const TDetailPlan plan = *std::exchange(runningDetail_, std::nullopt);
    TRasterFile output(done->Output);
    const auto decodeStart = std::chrono::steady_clock::now();
    std::optional<Picture> picture;
    if (!done->TimedOut && !output.Name().empty()) {
      try {
        picture = LoadRasterResult(output.Name(), s.InternalConvertPNGtoBitmap);
      } catch (...) {
        // A damaged render is a failed one: the enlarged picture stays, without a message.
        picture.reset();
      }
    }
    const Size window = plan.Region.Window;
    if (!picture || picture->Width() != window.width || picture->Height() != window.height) {
      detailFailedAt_.push_back(plan.Placement.displayed);
      return;
    }
    // Made for a view the user has left meanwhile: not shown (the next tick asks anew).
    const std::optional<TDetailView> view = CurrentDetailView();
    if (!view || !DetailServes(plan.Placement, *view)) return;
    // Traced only when shown: the trace line is the render's arrival on screen.
    TLoadTrace trace("detail render " + OpenedFileName);
    TLoadTrace::Add("detail converter run", std::chrono::duration<double, std::milli>(done->RunTime).count());
    TLoadTrace::Add("raster decode",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - decodeStart).count());
    TTraceScope toBox("detail to the box");
    imgMain->SetDetail(std::move(*picture), plan.Placement);
    shownDetail_ = plan.Placement;
  }
  if (!background_->RenderRunning()) {
    runningDetail_.reset();
    ProbeOver();
  }
}

void TfmSVG::ForgetDetail() {
  if (runningDetail_) {
    background_->EndRender();
    background_->TakeFinishedRender();
    runningDetail_.reset();
  }
  if (shownDetail_ && imgMain) imgMain->ClearDetail();
  shownDetail_.reset();
  detailFailedAt_.clear();
  lastView_.reset();
  if (!detailInput_.empty()) DeleteConverterOutput(detailInput_);
  detailInput_.clear();
  detailInputMade_ = false;
}

void TfmSVG::RescheduleBackground() {
  if (!background_ || destroying_) return;
  const TSettings& s = Settings();
  std::optional<uint32_t> delay;
  if (background_->RenderRunning()) {
    // Soon: the render's arrival is what the user waits for.
    delay = kRenderPollMs;
  } else if (const std::optional<TDetailView> view = CrispEnabled(s) ? CurrentDetailView() : std::nullopt;
             view && ShownEnlarged(*view)) {
    // Right at the end of the settle time, then slowly (a file changed under a shown render).
    const auto since = now_() - lastViewChange_;
    const auto settle = std::chrono::milliseconds(kCrispSettleMs);
    delay = since >= settle ? kBackgroundPollMs
                            : static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(settle - since).count()) + 1;
  } else if (s.PreloadNeighbours || background_->Running() || shownDetail_) {
    delay = kBackgroundPollMs;
  }
  // Otherwise nothing to do until the view changes or a load ends: no timer at all.
  view_->ScheduleBackgroundTick(delay);
}

Size TfmSVG::GetReloadSize(TReloadMode Item, bool& DontResizeSmall) const {
  TReloadSizes sizes;
  sizes.SettingsOpenSize = {Settings().OpenWidth, Settings().OpenHeight};
  sizes.ViewerOpenSize = {OpenWidth, OpenHeight};
  sizes.ScreenSize = ToSize(view_->ScreenSize());
  sizes.ClientSize = ToSize(view_->ScrollBoxClientSize());
  return ToFormSize(pictara::GetReloadSize(Item, sizes, DontResizeSmall));
}

bool TfmSVG::GlobalLoadNextImage(const std::string& FileName) {
  TRestoreOnExit<bool> dontResizeSmall(FDontResizeSmall);
  try {
    const Size size = GetReloadSize(CheckedReloadMode, FDontResizeSmall);
    return LoadSvgAtSize(FileName, size);
  } catch (...) {
    // The host asked to load the next file: "not loaded" is all it can take, and then it
    // tries the next plug-in.
    return false;
  }
}

void TfmSVG::HostSized() {
  if (!renderedForWindow_) return;
  const Size rendered = *renderedForWindow_;
  renderedForWindow_.reset();
  const Size now = view_->ScrollBoxClientSize();
  if (now == rendered || now.width <= 0 || now.height <= 0 || OpenedFileName.empty()) return;
  LoadSvgAtSize(OpenedFileName, now);  // a failed render keeps the picture shown
}

void TfmSVG::mnReloadOriginalSizeClick(TReloadMode Sender) {
  // What was prepared was prepared at the old size.
  if (background_) background_->DiscardAll();
  TRestoreOnExit<bool> dontResizeSmall(FDontResizeSmall);
  const Size size = GetReloadSize(Sender, FDontResizeSmall);
  LoadSvgAtSize(OpenedFileName, size);  // a failed reload keeps the picture shown
}

void TfmSVG::ReloadItemClick(TReloadMode Sender) {
  CheckedReloadMode = ToggleReloadMode(CheckedReloadMode, Sender);
  mnReloadOriginalSizeClick(Sender);
}

void TfmSVG::mnFitImageClick() {
  if (!imgMain || imgMain->GetPicture().Empty()) return;
  imagebox::TZoomImageBox& box = imgMain->Box();
  const TFitOptions next =
      FitToggle({box.ImageFitOnlyBig(), box.ImageFitToWindow()}, box.ImageScale(),
                {imgMain->GetPicture().Width(), imgMain->GetPicture().Height()},
                {box.ClientSize().width, box.ClientSize().height});
  box.SetImageFitOnlyBig(next.FitOnlyBig);
  box.SetImageFitToWindow(next.FitToWindow);
  // The view starts from the middle of the picture rather than its corner.
  const Size client = box.ClientSize();
  if (box.VertScrollBar().visible) box.SetVertPosition((box.VertScrollBar().range - client.height) / 2);
  if (box.HorzScrollBar().visible) box.SetHorzPosition((box.HorzScrollBar().range - client.width) / 2);
  UpdateStatus();
}

void TfmSVG::mnCloseClick() { view_->Lister().PostKeyDown(vk::kEscape); }

void TfmSVG::ScrollBox1Resize() { UpdateStatus(); }

void TfmSVG::ImageBoxOptionsChange() { UpdateStatus(); }

void TfmSVG::RunCommand(TViewerCommand command) {
  switch (command) {
    case TViewerCommand::None:
    case TViewerCommand::PostKeyToLister: break;
    case TViewerCommand::ZoomIn:
      if (imgMain) imgMain->Box().IncreaseImageScale(true);
      break;
    case TViewerCommand::ZoomOut:
      if (imgMain) imgMain->Box().IncreaseImageScale(false);
      break;
    case TViewerCommand::FitImage: mnFitImageClick(); break;
    case TViewerCommand::BackgroundImage: mnBackgroundImageClick(); break;
    case TViewerCommand::ReloadWindowSize: ReloadItemClick(TReloadMode::WindowSize); break;
    case TViewerCommand::ReloadOriginalSize: ReloadItemClick(TReloadMode::OriginalSize); break;
    case TViewerCommand::ReloadScreenSize: ReloadItemClick(TReloadMode::ScreenSize); break;
    case TViewerCommand::ReloadFitBigOnly: ReloadItemClick(TReloadMode::FitBigOnly); break;
    case TViewerCommand::NextFile: sbtNextClick(TArrowButton::sbtNext); break;
    case TViewerCommand::PreviousFile: sbtNextClick(TArrowButton::sbtPrev); break;
  }
}

void TfmSVG::FormKeyDown(uint16_t& key, ShiftState shift) {
  const TKeyAction action = FormKeyDownAction(key, shift);
  if (action.Consumed) key = 0;
  if (action.Command == TViewerCommand::PostKeyToLister) view_->Lister().PostKeyDown(action.PostKey);
  else RunCommand(action.Command);
}

void TfmSVG::FormMouseDown(MouseButton button) {
  IListerWindow& lister = view_->Lister();
  if (button != MouseButton::Middle || !lister.IsTopLevel()) return;
  const TListerShowChange change = FormMouseDownAction(button, true, lister.ShowCmd());
  if (change != TListerShowChange::None) lister.ChangeShowState(change);
}

void TfmSVG::ImageBoxGesture(int32_t gestureId, bool& Handled) {
  bool scrollBarVisible = false;
  if (imgMain) {
    scrollBarVisible = imgMain->Box().HorzScrollBar().visible || imgMain->Box().VertScrollBar().visible;
  }
  const TGestureAction action = ImageBoxGestureAction(gestureId, scrollBarVisible);
  if (!action.Handled) return;
  Handled = true;
  RunCommand(action.Command);
}

TPopupMenuState TfmSVG::PopupMenu1Popup() const { return PopupMenuState(Settings()); }

std::vector<TMenuItem> TfmSVG::PopupMenuItems(bool shiftDown) const {
  return pictara::PopupMenuItems(PopupMenu1Popup(), CheckedReloadMode, shiftDown);
}

std::vector<TMenuItem> TfmSVG::ReloadSubmenuItems(bool shiftDown) const {
  return pictara::ReloadSubmenuItems(PopupMenu1Popup(), CheckedReloadMode, shiftDown);
}

void TfmSVG::MenuCommand(uint32_t command) {
  switch (command) {
    case mcCopyToClipboard: mnCopyToClipboardClick(); return;
    case mcConvertFile: mnConvertFileClick(); return;
    case mcFitImage: mnFitImageClick(); return;
    case mcBackgroundColor: mnBackgroundColorClick(); return;
    case mcBackgroundImage: mnBackgroundImageClick(); return;
    case mcImageBackgroundColor: mnImageBackgroundColorClick(); return;
    case mcSource: mnSourceClick(); return;
    case mcClose: mnCloseClick(); return;
    default: break;
  }
  const TReloadMode mode = ReloadModeOfCommand(command);
  if (mode != TReloadMode::None) ReloadItemClick(mode);
}

void TfmSVG::UpdateStatus() {
  if (!imgMain || !imgMain->HasWindow()) return;
  const Picture& picture = imgMain->GetPicture();
  if (picture.Empty()) {
    view_->SetStatusText("");
    return;
  }
  const TSettings& s = Settings();
  TStatusInfo info;
  info.Width = picture.Width();
  info.Height = picture.Height();
  info.BitsPerPixel = FImageBPP;
  info.Scale = imgMain->Box().ImageScale();
  info.WidthFromFile = ImageWidthFromFile;
  info.HeightFromFile = ImageHeightFromFile;
  info.FileIndex = FileIndex;
  info.FileCount = FilesList ? static_cast<int32_t>(FilesList->size()) : 0;
  info.OpenedFileName = OpenedFileName;
  info.ElapsedMs = StopWatch.ElapsedMilliseconds();
  info.ShowOriginalToLoadedRatioPercent = s.ShowOriginalToLoadedRatioPercent;
  info.ShowLoadingTime = s.ShowLoadingTime;
  {
    TTraceScope text("status text (within status and caption)");
    view_->SetStatusText(StatusText(info));
  }
  TTraceScope caption("Lister caption (within status and caption)");
  if (s.UpdateListerCaption) UpdateCaption();
}

void TfmSVG::UpdateCaption() {
  IListerWindow& lister = view_->Lister();
  TCaptionInfo info;
  info.ListerHasParent = !lister.IsTopLevel();
  if (info.ListerHasParent) return;  // an embedded Lister keeps its caption; nothing to read
  info.CurrentCaption = lister.Caption();
  info.FileIndex = FileIndex;
  info.FileCount = FilesList ? static_cast<int32_t>(FilesList->size()) : 0;
  info.OpenedFileName = OpenedFileName;
  if (std::optional<std::string> caption = NewListerCaption(info)) lister.SetCaption(*caption);
}

void TfmSVG::sbtNextClick(TArrowButton Sender) {
  TRestoreOnExit<bool> dontResizeSmall(FDontResizeSmall);
  const TNavigationStep step = Sender == TArrowButton::sbtNext   ? TNavigationStep::Next
                               : Sender == TArrowButton::sbtPrev ? TNavigationStep::Previous
                                                                 : TNavigationStep::None;
  preloadDirection_ = DirectionAfter(step, preloadDirection_);
  const std::function<TLoadOutcome(const std::string&)> load = [this](const std::string& file) {
    const Size size = GetReloadSize(CheckedReloadMode, FDontResizeSmall);
    const TLoadOutcome outcome = LoadFileAtSize(file, size);
    view_->RepaintArrowButtons();
    return outcome;
  };
  if (NavigateFolder(FilesList, FileIndex, step, OpenedFileName, folder_, load) == TNavigationResult::ButtonsHidden) {
    view_->HideArrowButtons();
    UpdateStatus();
  }
}

void TfmSVG::FormShow() {
  if (shown_) return;
  shown_ = true;
  if (view_->TouchDigitizerReady()) IsSystemTouchSupport = true;
  view_->EnableGestures(IsSystemTouchSupport);
  AssignArrowGlyphs();
}

void TfmSVG::AssignArrowGlyphs() { view_->AssignArrowGlyphs(ArrowGlyphSize(view_->ScreenPixelsPerInch())); }

TColor TfmSVG::GetBackgroundColor() const { return BackgroundColorOf(Settings(), IsDarkMode); }

TColor TfmSVG::GetImageBackgroundColor() const { return ImageBackgroundColorOf(Settings(), IsDarkMode); }

void TfmSVG::SetBackgroundColor(TColor c) { SetBackgroundColorOf(Settings(), IsDarkMode, c); }

void TfmSVG::SetImageBackgroundColor(TColor c) { SetImageBackgroundColorOf(Settings(), IsDarkMode, c); }

void TfmSVG::SaveColorSettings() { saveColorSettings_(); }

void TfmSVG::mnBackgroundColorClick() {
  TRestoreOnExit<int> running(commandsRunning_);
  ++commandsRunning_;
  const std::optional<TColor> chosen =
      view_->Dialogs().ExecuteColorDialog(GetBackgroundColor(), BackgroundCustomColors(Settings()));
  if (!chosen) return;
  SetBackgroundColor(*chosen);
  if (imgMain) {
    imgMain->SetColor(GetBackgroundColor());
    // An image background that follows the background colour changes with it.
    imgMain->SetResampleBackColor(GetImageBackgroundColor());
  }
  SaveColorSettings();
}

void TfmSVG::mnImageBackgroundColorClick() {
  TRestoreOnExit<int> running(commandsRunning_);
  ++commandsRunning_;
  const std::optional<TColor> chosen =
      view_->Dialogs().ExecuteColorDialog(GetImageBackgroundColor(), ImageBackgroundCustomColors(Settings()));
  if (!chosen) return;
  SetImageBackgroundColor(*chosen);
  if (imgMain) {
    imgMain->SetColor(GetBackgroundColor());
    imgMain->SetResampleBackColor(GetImageBackgroundColor());
  }
  // The chosen colour must show at once, whatever the chessboard state was: the background image
  // command turns it off (and saves).
  Settings().BackgroundImage = true;
  mnBackgroundImageClick();
  if (imgMain) imgMain->Repaint();
  SaveColorSettings();
}

void TfmSVG::mnBackgroundImageClick() {
  TSettings& s = Settings();
  s.BackgroundImage = !s.BackgroundImage;
  if (imgMain) {
    if (s.BackgroundImage) {
      if (!imgMain->HasBackgroundPicture()) LoadBackgroundPicture();
      imgMain->SetDrawBackground(true);
    } else {
      imgMain->SetDrawBackground(false);
    }
    imgMain->SetResample(true);
  }
  SaveColorSettings();
}

void TfmSVG::LoadBackgroundPicture() {
  if (!imgMain) return;
  try {
    const std::string userTile = pluginFolder_ + kBackgroundPictureFileName;
    const std::optional<std::string> bytes =
        FileExists(userTile) ? ReadFileBytes(userTile) : view_->ResourceBytes(kChessBackgroundResource);
    if (!bytes || !BackgroundPictureSizeAllowed(*bytes)) return;
    std::optional<PngImage> png = DecodePng(*bytes);
    if (!png) return;
    imgMain->SetBackgroundPicture(Picture{std::move(*png)});
  } catch (...) {
    // A tile that cannot be had is no error: the image background colour shows instead.
  }
}

void TfmSVG::mnCopyToClipboardClick() {
  if (!imgMain) return;
  CopyPictureToClipboard(imgMain->GetPicture(), Settings().CopyPngToClipboard, view_->Clipboard(), view_->Cursor());
}

void TfmSVG::mnConvertFileClick() {
  if (!imgMain) return;
  TRestoreOnExit<int> running(commandsRunning_);
  ++commandsRunning_;
  const bool magick = Settings().UseImageMagick;
  const std::optional<std::string> target =
      view_->Dialogs().ExecuteSaveDialog(ConvertFileSaveSetup(OpenedFileName, magick));
  // Closed while a dialog was open: the viewer goes as soon as this command returns.
  if (!target || closeDeferred_) return;
  const Picture& picture = imgMain->GetPicture();
  int32_t width = picture.Width();
  int32_t height = picture.Height();
  if (!SelectImageSize(width, height, ConvertFileFormatName(magick), view_->ScreenSize(), view_->Dialogs())) return;
  if (closeDeferred_) return;
  TBusyCursorScope busy(view_->Cursor());
  // The same wait as a load's: the host keeps painting, and Esc gives the conversion up (no file,
  // reported as the failed conversion it is).
  TResponsiveWaitScope responsive(view_->Handle());
  ConvertFileTo(convert_, OpenedFileName, {width, height}, Settings(), *target);
}

void TfmSVG::mnSourceClick() {
  TRestoreOnExit<int> running(commandsRunning_);
  ++commandsRunning_;
  view_->Dialogs().ShowSourceWindow(OpenedFileName);
}

void TfmSVG::WMSetFocus() {
  if (imgMain && !destroying_) imgMain->FocusIfPossible();
}

void TfmSVG::ApplicationEvents1Exception(const std::exception& E) {
  view_->ShowErrorBox(ErrorReportText(E), kErrorReportCaption);
}

}  // namespace pictara
