// Opens the Qt source window on generated 20 MB files and prints how long the steps take: from the
// command to the first page painted, Ctrl+End with its page painted, word wrap switched on with
// its page painted. Each file twice: Ctrl+End pressed at once after the first page, and after a
// second of the window's idle work (what a user's first key press finds). The Win32 window's
// timing program (bench/win/source_timing_win.cpp) does the same steps on the same files.
// Usage: QT_QPA_PLATFORM=offscreen source-timing-qt [folder for the generated files] [--shots]
// With --shots the view is also saved as a PNG in that folder after Ctrl+End at once and after
// three more seconds of idle work (the colours corrected): to look at what a far jump paints.
// BENCH_ROUNDS=n opens each file n times for each mode and prints the medians and ranges.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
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
  std::string shots;  // path start of the PNGs; empty: none
};

// The window's own events handled for a while (its idle work runs on a timer).
void Pump(int ms) {
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// "median (min-max)" of the rounds.
std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char buf[64];
  if (v.size() == 1) std::snprintf(buf, sizeof buf, "%.1fms", v[0]);
  else std::snprintf(buf, sizeof buf, "%.1fms (%.1f-%.1f)", v[v.size() / 2], v.front(), v.back());
  return buf;
}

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
  Pump(run.idleMs);
  double t = Now();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(view, &end);
  view->viewport()->repaint();
  run.toEnd = Now() - t;
  run.topRow = view->Geometry().topRow;
  run.painted = view->PaintCount() - before;
  if (!run.shots.empty()) {
    view->viewport()->grab().save(QString::fromStdString(run.shots + "-end.png"));
    Pump(3000);
    view->viewport()->grab().save(QString::fromStdString(run.shots + "-end-later.png"));
  }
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
  bool shots = false;
  if (argc > 1 && std::string(argv[argc - 1]) == "--shots") {
    shots = true;
    --argc;
  }
  const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  const int rounds = std::max(1, std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 1);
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
  std::printf("%-36s %22s %22s %22s\n", "file (20 MB)", "open+page", "to end", "wrap on");
  for (const auto& f : files) {
    const std::filesystem::path path = folder / f.name;
    std::ofstream(path, std::ios::binary) << *f.text;
    for (const int idle : {0, 1000}) {
      std::vector<double> firstPage, toEnd, wrap;
      for (int round = 0; round < rounds; ++round) {
        TRun run;
        run.idleMs = idle;
        if (shots && round == 0) run.shots = (folder / (std::string(f.name) + (idle ? "-idle" : ""))).string();
        QTimer::singleShot(0, [&run] { Measure(run); });
        run.start = Now();
        pictara::ShowSourceWindowQt(path.string(), nullptr,
                                    [](const std::exception& e) { std::fprintf(stderr, "error: %s\n", e.what()); });
        if (run.painted == 0) std::fprintf(stderr, "%s: Ctrl+End painted nothing\n", f.name);
        firstPage.push_back(run.firstPage);
        toEnd.push_back(run.toEnd);
        wrap.push_back(run.wrap);
      }
      const std::string name = std::string(f.name) + (idle ? " (idle 1 s)" : "");
      std::printf("%-36s %22s %22s %22s\n", name.c_str(), Spread(firstPage).c_str(), Spread(toEnd).c_str(),
                  Spread(wrap).c_str());
      std::fflush(stdout);
    }
    std::filesystem::remove(path);
  }
  return 0;
}
