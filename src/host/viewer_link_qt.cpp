#include "host/viewer_link_qt.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include "viewer/viewer_form_qt.h"

namespace pictara {

namespace {

// The viewers by form widget. Plain pointers: a viewer is freed explicitly, by the reaper below.
std::map<QWidget*, TfmSVG*>& OpenViewers() {
  static auto* viewers = new std::map<QWidget*, TfmSVG*>();
  return *viewers;
}

std::vector<TfmSVG*>& ClosingViewers() {
  static auto* viewers = new std::vector<TfmSVG*>();
  return *viewers;
}

// How often a closed viewer still on the stack is looked at again.
constexpr int kReapAgainMs = 50;
bool gReapScheduled = false;

void Reap();

void ScheduleReap(int delayMs) {
  if (gReapScheduled || !qApp) return;
  gReapScheduled = true;
  QTimer::singleShot(delayMs, qApp, [] { Reap(); });
}

void Reap() {
  gReapScheduled = false;
  std::vector<TfmSVG*>& closing = ClosingViewers();
  std::vector<TfmSVG*> waiting;
  // Freeing one viewer runs no event loop, so the list stays as it is meanwhile.
  for (TfmSVG* form : std::vector<TfmSVG*>(closing)) {
    if (form->Loading() || ViewerBusyQt(*form)) {
      waiting.push_back(form);
      continue;
    }
    try {
      delete form;
    } catch (...) {
      // A viewer that fails to go quietly must not take the host down with it.
    }
  }
  closing = waiting;
  if (!closing.empty()) ScheduleReap(kReapAgainMs);
}

TfmSVG* FormOf(uintptr_t handle) {
  QWidget* widget = ViewerWidgetOf(handle);
  if (!widget) return nullptr;
  auto it = OpenViewers().find(widget);
  return it == OpenViewers().end() ? nullptr : it->second;
}

}  // namespace

uintptr_t CreateViewerQt(QWidget* parent, const std::string& FileName) noexcept {
  try {
    uintptr_t handle = 0;
    std::unique_ptr<TfmSVG> form = CreateParentedQt(parent, FileName, handle);
    QWidget* widget = ViewerWidgetOf(handle);
    if (!widget) return 0;  // the viewer and its widgets go with `form`
    OpenViewers()[widget] = form.get();
    TfmSVG* viewer = form.release();
    widget->show();
    // The host sizes the widget as soon as this call has returned: a picture rendered for the
    // window is then rendered again for the size it is shown at.
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard, handle, viewer] {
      if (guard && FormOf(handle) == viewer && !viewer->Loading()) viewer->HostSized();
    });
    return handle;
  } catch (...) {
    // The host only learns that no viewer could be shown; no exception crosses the export.
    return 0;
  }
}

bool LoadNextIntoViewerQt(uintptr_t handle, const std::string& FileName) noexcept {
  try {
    TfmSVG* form = FormOf(handle);
    return form && form->GlobalLoadNextImage(FileName);
  } catch (...) {
    return false;
  }
}

void CloseViewerQt(uintptr_t handle) noexcept {
  try {
    QWidget* widget = ViewerWidgetOf(handle);
    if (!widget) return;
    auto it = OpenViewers().find(widget);
    if (it == OpenViewers().end()) return;
    TfmSVG* form = it->second;
    OpenViewers().erase(it);
    // A load still running shows nothing more and fails; the widget goes out of sight at once.
    form->DeferClose();
    MarkViewerClosedQt(widget);
    widget->hide();
    // Freed now when nothing of it is on the stack: a host on its way out runs no event loop
    // again, and the viewer's prepared rasters go with it.
    if (!form->Loading() && !ViewerBusyQt(*form)) {
      delete form;
      return;
    }
    ClosingViewers().push_back(form);
    ScheduleReap(0);
  } catch (...) {
    // Called by the host while it closes its viewer: nothing may escape.
  }
}

void SendCommandToViewerQt(uintptr_t handle, int command) noexcept {
  try {
    TfmSVG* form = FormOf(handle);
    if (!form || command != kListCommandCopy) return;
    RunViewerCommandQt(*form, [form] { form->mnCopyToClipboardClick(); });
  } catch (...) {
    // Nothing may escape into the host.
  }
}

size_t OpenViewerCountQt() { return OpenViewers().size(); }
size_t ClosingViewerCountQt() { return ClosingViewers().size(); }

}  // namespace pictara
