// The viewers the host holds in the Linux library, by their form widget: creation for ListLoad,
// the host's next file, and the close, which waits until no frame of the viewer is on the stack.
#pragma once

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictara {

// Builds and shows a viewer inside `parent`; its form widget as a number, or 0 when the file
// cannot be shown. Never throws.
uintptr_t CreateViewerQt(QWidget* parent, const std::string& FileName) noexcept;

// The host shows another file in the viewer of `handle`; false when it cannot be shown (the
// host then closes the viewer and loads afresh).
bool LoadNextIntoViewerQt(uintptr_t handle, const std::string& FileName) noexcept;

// The host is done with the viewer: its widget is hidden, and the viewer freed at once, or, while
// a load, command or handler of it is running (the host may call this from inside one), as soon as
// that has returned.
void CloseViewerQt(uintptr_t handle) noexcept;

// The host's commands (its Edit menu): lc_copy puts the picture on the clipboard as "Copy to
// Clipboard" does; select-all, new parameters and anything else are accepted and ignored. An
// error of the copy is shown by the viewer's error report. Never throws.
inline constexpr int kListCommandCopy = 1;       // lc_copy
inline constexpr int kListCommandNewParams = 2;  // lc_newparams
inline constexpr int kListCommandSelectAll = 3;  // lc_selectall
void SendCommandToViewerQt(uintptr_t handle, int command) noexcept;

// Viewers the host holds, and viewers closed but not freed yet.
size_t OpenViewerCountQt();
size_t ClosingViewerCountQt();

}  // namespace pictara
