// The fixture of the Qt tests: a host window with a parent widget for the viewer, the test's own
// settings file, and a converter that logs every call before it runs rsvg-convert.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/viewer_link_qt.h"
#include "imagebox/zoom_image_box_qt.h"
#include "settings/settings.h"
#include "viewer/viewer_form_qt.h"

namespace pictara::qttest {

namespace fs = std::filesystem;

inline const std::string kViewerFixtures = std::string(PICTARA_FIXTURES) + "/viewer/";

// Runs the event loop until `done` holds; a failure when it never does (the cap only ends a
// broken run, it decides nothing).
inline bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer cap;
  cap.start();
  while (!done()) {
    if (cap.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

inline QRgb PixelAt(QWidget* widget, int x, int y) { return widget->grab().toImage().pixel(x, y) & 0xFFFFFF; }

class QtViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("pictara-qt-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "config" / "pictara");
    fs::create_directories(folder_ / "files");
    // The colour writer writes into the user's file, here the test's own.
    std::ofstream(folder_ / "config" / "pictara" / "Pictara.ini") << "[Setup]\n";
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    log_ = (folder_ / "converter.log").string();
    WriteScript("convert.sh", "echo \"$@\" >> '" + log_ + "'\nexec rsvg-convert \"$@\"\n");
    WriteScript("slow.sh", "echo $$ > '" + (folder_ / "slow.pid").string() + "'\nexec sleep 30\n");
    Settings() = TSettings{};
    Settings().RSVGPath = (folder_ / "convert.sh").string();
    Settings().PreloadNeighbours = false;
    for (const char* name : {"a-square.svg", "b-shapes.svg"}) {
      const char* from = name[0] == 'a' ? "square100.svg" : "shapes.svg";
      fs::copy_file(kViewerFixtures + from, folder_ / "files" / name);
    }
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QString::fromStdString((folder_ / "files" / "a-square.svg").string()));
    window_->resize(500, 400);
    parent_ = new QWidget(window_.get());
    parent_->setGeometry(0, 0, 500, 400);
    window_->show();
    QApplication::setActiveWindow(window_.get());
  }

  void TearDown() override {
    form_.reset();
    window_.reset();
    WaitUntil([] { return ClosingViewerCountQt() == 0; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settings() = TSettings{};
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder_);
  }

  void WriteScript(const std::string& name, const std::string& body) {
    const fs::path p = folder_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  }

  std::string File(const char* name) const { return (folder_ / "files" / name).string(); }

  std::vector<std::string> ConverterCalls() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A viewer made directly, to look at its portable object too.
  QWidget* Create(const std::string& file) {
    uintptr_t handle = 0;
    form_ = CreateParentedQt(parent_, file, handle);
    QWidget* widget = ViewerWidgetOf(handle);
    if (widget) widget->show();
    return widget;
  }

  static imagebox::ZoomImageBoxWidget* BoxOf(QWidget* form) {
    for (QWidget* child : form->findChildren<QWidget*>())
      if (auto* box = dynamic_cast<imagebox::ZoomImageBoxWidget*>(child)) return box;
    return nullptr;
  }

  fs::path folder_;
  std::string log_;
  std::unique_ptr<QWidget> window_;
  QWidget* parent_ = nullptr;
  std::unique_ptr<TfmSVG> form_;
};

// Runs `body` on the widget the test waits for, once it is shown inside a modal loop or a popup
// (a dialog's exec, a menu's exec): the timer looks until `find` gives it, then stops.
class WhenShown {
 public:
  WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> body)
      : find_(std::move(find)), body_(std::move(body)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = find_();
      if (!w || !w->isVisible()) return;
      timer_.stop();
      done = true;
      body_(w);
    });
    timer_.start(10);
  }
  bool done = false;

 private:
  std::function<QWidget*()> find_;
  std::function<void(QWidget*)> body_;
  QTimer timer_;
};

// The modal dialog of a type, or the open popup menu.
template <typename T>
QWidget* Modal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}
inline QWidget* Popup() { return QApplication::activePopupWidget(); }

}  // namespace pictara::qttest
