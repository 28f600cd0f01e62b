// The modal windows of the viewer's commands and the clipboard, in Qt (the Linux library): the
// colour dialog, the save dialog, the size dialog (TfmSize's window), the source window, and the
// clipboard that "Copy to Clipboard" fills. The Win32 twins are viewer_dialogs_win.cpp,
// size_dialog_win.cpp and clipboard_win.cpp; every text, value and decision comes from the same
// portable objects.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "viewer/viewer_ports.h"

namespace pictara {

// The clipboard cannot be had or cannot take the picture.
class EClipboardException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The clipboard's type for a named format: "PNG" is the PNG file as image/png; other names are
// offered under an application type of their own.
QString ClipboardMimeTypeQt(const std::string& formatName);

// The object names of the size dialog and its controls (the portable layout's names), for the
// tests and for tools that drive the dialog.
inline constexpr char kSizeDialogName[] = "fmSize";

class TViewerDialogsQt final : public IViewerDialogs, public IClipboard {
 public:
  // owner: the viewer's form widget (null once it is gone); onError: the viewer's error report,
  // for errors inside the source window.
  TViewerDialogsQt(std::function<QWidget*()> owner, std::function<void(const std::exception&)> onError)
      : owner_(std::move(owner)), onError_(std::move(onError)) {}

  // IViewerDialogs
  std::optional<TColor> ExecuteColorDialog(TColor color, const std::vector<std::string>& customColors) override;
  std::optional<std::string> ExecuteSaveDialog(const TSaveDialogSetup& setup) override;
  bool ExecuteSizeDialog(TfmSize& dialog) override;
  void ShowSourceWindow(const std::string& fileName) override;

  // IClipboard: the bitmap as the clipboard's image; data added while it is open goes beside it
  // into the same contents, which the clipboard takes when it is closed.
  void AssignBitmap(const Bitmap& bitmap) override;
  void Open() override;
  void Close() override;
  uint32_t RegisterFormat(const std::string& name) override;
  TClipboardDataResult AddData(uint32_t format, std::string_view bytes) override;

 private:
  std::function<QWidget*()> owner_;
  std::function<void(const std::exception&)> onError_;
  QImage image_;  // the bitmap last placed, for the contents made when the clipboard closes
  bool open_ = false;
  std::map<QString, QByteArray> added_;
  std::vector<std::string> formats_;  // registered names; a format id is its index + 1
};

}  // namespace pictara
