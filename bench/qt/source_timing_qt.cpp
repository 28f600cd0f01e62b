// Opens the Qt source window on generated 20 MB files and prints how long the steps take: from the
// command to the first page painted, Ctrl+End with its page painted, word wrap switched on with
// its page painted. Each file twice: Ctrl+End pressed at once after the first page, and after a
// second of the window's idle work (what a user's first key press finds). The Win32 window's
// timing program (bench/win/source_timing_win.cpp) does the same steps on the same files.
// Usage: QT_QPA_PLATFORM=offscreen source-timing-qt [folder for the generated files]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "source/source_window_qt.h"
#include "textview/text_view_qt.h"

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TRun {
  double start = 0, firstPage = 0, toEnd = 0, wrap = 0;
  int idleMs = 0;
  size_t topRow = 0;
  uint64_t painted = 0;
};

QWidget* SourceWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == pictara::kSourceWindowName && w->isVisible()) return w;
  return nullptr;
}

void Measure(TRun& run) {
  // The first page is there when the view has painted once (a window is painted when the
  // platform has exposed it, after it was shown).
  QWidget* form = SourceWindow();
  auto* view = form ? form->findChild<pictara::TTextViewQt*>(pictara::kSourceTextViewName) : nullptr;
  if (!view || view->PaintCount() == 0) {
    QTimer::singleShot(0, [&run] { Measure(run); });
    return;
  }
  run.firstPage = Now() - run.start;
  const uint64_t before = view->PaintCount();
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < run.idleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  double t = Now();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(view, &end);
  view->viewport()->repaint();
  run.toEnd = Now() - t;
  run.topRow = view->Geometry().topRow;
  run.painted = view->PaintCount() - before;
  t = Now();
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->text() != "Word Wrap") continue;
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
  }
  view->viewport()->repaint();
  run.wrap = Now() - t;
  form->close();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  constexpr size_t kSize = 20u * 1024 * 1024;
  std::string lines = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n";
  for (int i = 0; lines.size() < kSize; ++i)
    lines += "  <rect id=\"r" + std::to_string(i) + "\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#c0c0c0\"/>\n";
  lines += "</svg>\n";
  std::string single = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"";
  while (single.size() < kSize) single += "M 10 10 L 20 20 C 1 2 3 4 5 6 ";
  single += "\"/></svg>";
  const struct {
    const char* name;
    const std::string* text;
  } files[] = {{"source-timing-lines.svg", &lines}, {"source-timing-single.svg", &single}};
  std::printf("%-36s %12s %12s %12s %12s\n", "file (20 MB)", "open+page", "to end", "wrap on", "total");
  for (const auto& f : files) {
    const std::filesystem::path path = folder / f.name;
    std::ofstream(path, std::ios::binary) << *f.text;
    for (const int idle : {0, 1000}) {
      TRun run;
      run.idleMs = idle;
      QTimer::singleShot(0, [&run] { Measure(run); });
      run.start = Now();
      pictara::ShowSourceWindowQt(path.string(), nullptr,
                                  [](const std::exception& e) { std::fprintf(stderr, "error: %s\n", e.what()); });
      const double total = Now() - run.start - idle;
      const std::string name = std::string(f.name) + (idle ? " (idle 1 s)" : "");
      std::printf("%-36s %10.1fms %10.1fms %10.1fms %10.1fms   (top row after Ctrl+End %zu, paints since the first %llu)\n", name.c_str(),
                  run.firstPage, run.toEnd, run.wrap, total, run.topRow, static_cast<unsigned long long>(run.painted));
      std::fflush(stdout);
    }
    std::filesystem::remove(path);
  }
  return 0;
}
