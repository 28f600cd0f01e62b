// The viewer's window in Qt (the Linux library inside Double Commander): the form widget, a
// child of the host's widget, with ScrollBox1 holding the image box and the bottom bar with the
// two arrow buttons and the status text. It drives the same TfmSVG as the Win32 window; every
// size, text and decision comes from the portable objects.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/fm_svg.h"

namespace pictara {

// The form widget the host sees; its pointer is the handle ListLoad returns.
class TViewerFormWidget;

// Builds a viewer inside the host's widget `parent` and loads FileName (TfmSVG::CreateParented
// with the Qt window). HandleResult is the form widget when the file is shown, else 0. The dark
// appearance follows the parent's window colour.
std::unique_ptr<TfmSVG> CreateParentedQt(QWidget* parent, const std::string& FileName, uintptr_t& HandleResult);

// The form widget of a handle, or null when `handle` is no live viewer widget.
QWidget* ViewerWidgetOf(uintptr_t handle);

// Whether the top-level window of `widget` is the host's main window (Quick View shows the viewer
// inside it) rather than a viewer window of its own (host_window.h).
bool InHostMainWindow(const QWidget* widget);

// A handler of the viewer's widgets (a key, a button, a timer, an error box) is on the stack: the
// viewer must not be freed until it has returned.
bool ViewerBusyQt(TfmSVG& form);

// Runs a command of the viewer as its own widgets do: an error is shown by the viewer's error
// report and goes no further.
void RunViewerCommandQt(TfmSVG& form, const std::function<void()>& command);

// The host has closed the viewer of this form widget: a load waiting for its converter gives up.
void MarkViewerClosedQt(QWidget* widget);

// The responsive wait of loads (platform/responsive_wait.h) in Qt's terms; installed once.
void InstallQtResponsiveWait();

}  // namespace pictara
