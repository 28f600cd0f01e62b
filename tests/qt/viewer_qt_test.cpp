// The Qt viewer's wiring, without a display: a load shows the picture's pixels, the keys reach the
// same portable commands as on Windows, the box follows resizes and fit, a window-sized load is
// rendered for the size the host gives, and the converter wait keeps the host alive, gives up on
// Esc and survives the host closing the viewer under it. Real rsvg-convert behind a logging script.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/viewer_link_qt.h"
#include "imagebox/zoom_image_box_qt.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "viewer/form_layout.h"
#include "viewer/viewer_form_qt.h"

#include "qt_fixture.h"

namespace pictara {
namespace {

using namespace qttest;
namespace fs = std::filesystem;

TEST_F(QtViewerTest, ALoadShowsThePicturesPixelsCentredAndABigOneFitted) {
  // Create and BoxOf come from the fixture; the form is expected under the fixture's parent,
  // covering 0,0 to 500,400.
  QWidget* form = Create(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->parentWidget(), parent_);
  EXPECT_EQ(form->geometry(), QRect(0, 0, 500, 400));
  imagebox::ZoomImageBoxWidget* box = BoxOf(form);
  ASSERT_NE(box, nullptr);
  // The 100-pixel square at 100 % in the middle of the box, white around it.
  const QPoint centre = box->mapTo(form, QPoint(box->width() / 2, box->height() / 2));
  EXPECT_EQ(PixelAt(form, centre.x(), centre.y()), 0xCC2200u);
  // A 100-pixel square at 100 % reaches 50 pixels from the centre each way, so +45/-45 is still
  // inside the square.
  EXPECT_EQ(PixelAt(form, centre.x() + 45, centre.y() - 45), 0xCC2200u);
  // +55 is past the square's right edge, so the box's white shows there.
  EXPECT_EQ(PixelAt(form, centre.x() + 55, centre.y()), 0xFFFFFFu);
  EXPECT_EQ(form_->ImageBox()->Box().ImageScale(), 100);

  // A drawing larger than the box is rendered at its own size and fitted into the box.
  ASSERT_TRUE(form_->LoadSvg(kViewerFixtures + "diagram1000x500.svg"));
  const Rect bounds = form_->ImageBox()->Box().Image().bounds;
  // The 1000 x 500 drawing is twice as wide as it is tall, so width is what limits the fit and the
  // bounds span the whole box width.
  EXPECT_EQ(bounds.Width(), box->width());
  EXPECT_LT(form_->ImageBox()->Box().ImageScale(), 100);
  // Two loads, two logged converter runs: one for the square, one for the diagram.
  EXPECT_EQ(ConverterCalls().size(), 2u) << "every picture came through the converter set in the settings";
}

TEST_F(QtViewerTest, TheBottomBarShowsTheStatusAndItsArrowButtonGoesToTheNextDrawing) {
  QWidget* form = Create(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  // The status text is the bar's accessible name as well, for screen readers.
  QWidget* bar = nullptr;
  // Any child whose accessible name names the file counts; if several did, the last one found
  // would be kept.
  for (QWidget* child : form->findChildren<QWidget*>())
    if (child->accessibleName().contains("a-square.svg")) bar = child;
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->accessibleName().startsWith("100 x 100 x ")) << bar->accessibleName().toStdString();

  // The next button, where the layout for this screen puts it.
  const TFormLayout layout = ScaledFormLayout(form->logicalDpiY());
  // The button's centre comes from the DPI-scaled layout: bar padding plus the button's left
  // offset plus half its width across, and half the bar's height up from the form's bottom edge.
  const QPoint next(layout.BarPaddingLeft + layout.NextLeft + layout.ButtonWidth / 2, form->height() - layout.BarHeight / 2);
  QWidget* button = form->childAt(next);
  ASSERT_NE(button, nullptr);
  // With no focus, a click on the button leaves keyboard focus on the picture, so the key tests
  // below still reach the box.
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << "the keys stay with the picture";
  const QPoint inside = button->mapFrom(form, next);
  QMouseEvent press(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  // The press alone must not change the file; only the release completes the click.
  EXPECT_EQ(form_->OpenedFileName, File("a-square.svg")) << "a click is a press and a release";
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(form_->OpenedFileName, File("b-shapes.svg"));
  EXPECT_TRUE(bar->accessibleName().contains("b-shapes.svg"));
}

TEST_F(QtViewerTest, TheAppearanceFollowsTheHostsWindowColour) {
  struct Case {
    const char* name;
    QColor window;
    bool dark;
    QRgb box;
  } const kCases[] = {
      {"light palette", QColor(239, 239, 239), false, 0xFFFFFF},
      {"dark palette", QColor(49, 54, 59), true, 0x202020},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The palette goes on the parent before Create, so the new form sees the host's window colour
    // when it is made.
    QPalette palette = parent_->palette();
    palette.setColor(QPalette::Window, c.window);
    parent_->setPalette(palette);
    QWidget* form = Create(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form_->IsDarkMode, c.dark);
    // Pixel 3,3 is in the box's margin, away from the picture, so it shows the box colour the form
    // chose for the palette.
    EXPECT_EQ(PixelAt(form, 3, 3), c.box) << "the box around the picture";
  }
}

TEST_F(QtViewerTest, TheBoxFollowsTheSizeTheHostGivesAndTheScaleFollowsTheFit) {
  QWidget* form = Create(kViewerFixtures + "diagram1000x500.svg");
  ASSERT_NE(form, nullptr);
  imagebox::ZoomImageBoxWidget* box = BoxOf(form);
  // The scale taken before the resize, when the diagram is fitted into the smaller initial box.
  const int32_t before = form_->ImageBox()->Box().ImageScale();
  // The host moves the widget to 0,0 and sizes it to its viewer's client area.
  form->setGeometry(0, 0, 800, 600);
  EXPECT_EQ(box->width(), 800);
  EXPECT_LT(box->height(), 600) << "the bottom bar stays below the box";
  EXPECT_EQ(form_->ImageBox()->Box().Image().bounds.Width(), 800);
  // A wider box lets the fitted diagram be drawn larger, so the fit scale rises.
  EXPECT_GT(form_->ImageBox()->Box().ImageScale(), before);
}

TEST_F(QtViewerTest, KeysReachTheSamePortableCommandsAsOnWindows) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::function<void(TfmSVG&)> check;
  };
  const Case kCases[] = {
      {"keypad + zooms one step in", Qt::Key_Plus, Qt::KeypadModifier,
       [](TfmSVG& f) { EXPECT_EQ(f.ImageBox()->Box().ImageScale(), 125); }},
      {"keypad - zooms one step out", Qt::Key_Minus, Qt::KeypadModifier,
       [](TfmSVG& f) { EXPECT_LT(f.ImageBox()->Box().ImageScale(), 100); }},
      {"main keyboard + does nothing", Qt::Key_Plus, Qt::NoModifier,
       [](TfmSVG& f) { EXPECT_EQ(f.ImageBox()->Box().ImageScale(), 100); }},
      {"F stretches the small picture", Qt::Key_F, Qt::NoModifier,
       [](TfmSVG& f) { EXPECT_GT(f.ImageBox()->Box().ImageScale(), 100); }},
      {"T turns the chessboard on", Qt::Key_T, Qt::NoModifier, [](TfmSVG&) { EXPECT_TRUE(Settings().BackgroundImage); }},
      {"Ctrl+B too", Qt::Key_B, Qt::ControlModifier, [](TfmSVG&) { EXPECT_TRUE(Settings().BackgroundImage); }},
      {"Space shows the next drawing of the folder", Qt::Key_Space, Qt::NoModifier,
       [this](TfmSVG& f) { EXPECT_EQ(f.OpenedFileName, File("b-shapes.svg")); }},
      {"Ctrl+Right too", Qt::Key_Right, Qt::ControlModifier,
       [this](TfmSVG& f) { EXPECT_EQ(f.OpenedFileName, File("b-shapes.svg")); }},
      {"Backspace goes round to the last", Qt::Key_Backspace, Qt::NoModifier,
       [this](TfmSVG& f) { EXPECT_EQ(f.OpenedFileName, File("b-shapes.svg")); }},
      {"a digit is the host's", Qt::Key_1, Qt::NoModifier,
       [this](TfmSVG& f) { EXPECT_EQ(f.OpenedFileName, File("a-square.svg")); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // T and Ctrl+B switch the chessboard on, so the shared setting is reset before each case;
    // otherwise a later case could pass on an earlier case's change.
    Settings().BackgroundImage = false;
    QWidget* form = Create(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    // Keys go to the image box, the widget that holds focus, rather than to the form.
    QApplication::sendEvent(BoxOf(form), &press);
    c.check(*form_);
  }
}

TEST_F(QtViewerTest, ItsOwnKeysAreKeptFromTheHostsShortcutsButNotTheHostsNextFile) {
  QWidget* form = Create(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool kept;
  } const kCases[] = {
      {"F", Qt::Key_F, Qt::NoModifier, true},          {"Space", Qt::Key_Space, Qt::NoModifier, true},
      {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, true}, {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, true},
      {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, true},
      {"N", Qt::Key_N, Qt::NoModifier, false},         {"P", Qt::Key_P, Qt::NoModifier, false},
      {"digit", Qt::Key_2, Qt::NoModifier, false},     {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
    // A QEvent is created accepted, so it is cleared here; afterwards isAccepted reports only
    // whether the viewer claimed the key from the host's shortcuts.
    override.ignore();
    QApplication::sendEvent(BoxOf(form), &override);
    EXPECT_EQ(override.isAccepted(), c.kept);
  }
}

TEST_F(QtViewerTest, EscClosesAViewerWindowButNeverTheHostsMainWindow) {
  for (const bool mainWindow : {false, true}) {
    SCOPED_TRACE(mainWindow ? "Quick View in the main window" : "a viewer window");
    // The window's title is what tells a viewer window apart from the host's main window in this
    // test.
    window_->setWindowTitle(mainWindow ? "Double Commander" : "/files/a-square.svg");
    window_->show();
    QWidget* form = Create(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
      // Each round sends plain Esc, then Alt+X, and expects the same close behaviour from both.
      QKeyEvent press(QEvent::KeyPress, modifiers == Qt::AltModifier ? Qt::Key_X : Qt::Key_Escape, modifiers);
      QApplication::sendEvent(BoxOf(form), &press);
      // The close is posted: the key's handler returns first, as with a posted key on Windows.
      EXPECT_TRUE(window_->isVisible());
      QCoreApplication::processEvents();
      EXPECT_EQ(window_->isVisible(), mainWindow);
      // Shows the window again so the next key starts from a visible window.
      window_->show();
    }
  }
}

TEST_F(QtViewerTest, AWindowSizedLoadIsRenderedForTheSizeTheHostGives) {
  // -1 for both sizes asks for a window-sized load, so the render width comes from the host rather
  // than from the drawing.
  Settings().OpenWidth = Settings().OpenHeight = -1;
  parent_->setGeometry(0, 0, 320, 240);
  const uintptr_t handle = CreateViewerQt(parent_, File("b-shapes.svg"));
  ASSERT_NE(handle, 0u);
  // As the host does right after the call: the widget sized to the viewer's client area.
  QWidget* form = ViewerWidgetOf(handle);
  form->setGeometry(0, 0, 700, 500);
  ASSERT_TRUE(WaitUntil([&] { return ConverterCalls().size() == 2; }));
  // The first conversion is made at the parent's 320-pixel width at creation; the second, after
  // the resize, at 700.
  EXPECT_NE(ConverterCalls()[0].find("-w 320"), std::string::npos) << ConverterCalls()[0];
  EXPECT_NE(ConverterCalls()[1].find("-w 700"), std::string::npos) << ConverterCalls()[1];
  // Closing the handle here keeps the viewer from carrying over into later tests.
  CloseViewerQt(handle);
}

TEST_F(QtViewerTest, TheWaitKeepsTheHostRunningAndEscGivesTheLoadUp) {
  struct Case {
    const char* name;
    bool viewerWindowShown;  // else the viewer is being opened from another window of the host
  } const kCases[] = {{"Esc in the viewer's window", true}, {"Esc while the viewer window opens", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QWidget elsewhere;  // another window of the host, the active one while the viewer opens
    if (!c.viewerWindowShown) {
      window_->hide();
      elsewhere.show();
      QApplication::setActiveWindow(&elsewhere);
    }
    QWidget* active = c.viewerWindowShown ? window_.get() : &elsewhere;
    // The slow script becomes the converter, so the load waits long enough for the timers below to
    // run while it is under way.
    Settings().RSVGPath = (folder_ / "slow.sh").string();
    const std::string pidFile = (folder_ / "slow.pid").string();
    // A pid file left by an earlier case would make the escape timer fire before this case's
    // converter has started.
    fs::remove(pidFile);
    int hostTicks = 0;
    QTimer hostTimer;
    // Counting ticks proves the event loop kept running while CreateViewerQt waited on the
    // converter.
    QObject::connect(&hostTimer, &QTimer::timeout, [&] { ++hostTicks; });
    hostTimer.start(10);
    // Esc, once the converter runs.
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
      if (!FileExists(pidFile)) return;
      escape.stop();
      // The key is posted to whichever window is active, as a real Esc would be, and is handled
      // inside the wait.
      QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    escape.start(10);
    QElapsedTimer took;
    took.start();
    // A given-up load yields no handle, so 0 is expected.
    EXPECT_EQ(CreateViewerQt(parent_, File("a-square.svg")), 0u);
    EXPECT_GT(hostTicks, 0) << "the host's timers ran during the wait";
    EXPECT_LT(took.elapsed(), 30000) << "the converter was given up, not waited for";
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    // kill with signal 0 sends nothing and only checks that the process exists; a nonzero result
    // means the converter's pid is gone.
    EXPECT_NE(kill(pid, 0), 0) << "the converter was ended and reaped";
    EXPECT_EQ(OpenViewerCountQt(), 0u);
  }
}

TEST_F(QtViewerTest, TheHostClosingAViewerDuringItsLoadIsDeferredAndASecondLoadRefused) {
  const uintptr_t handle = CreateViewerQt(parent_, File("a-square.svg"));
  ASSERT_NE(handle, 0u);
  QPointer<QWidget> form = ViewerWidgetOf(handle);
  // The switch to the slow converter comes after the first load, so only the load at the end of
  // this test is slow.
  Settings().RSVGPath = (folder_ / "slow.sh").string();
  const std::string pidFile = (folder_ / "slow.pid").string();
  bool secondLoad = true;
  QTimer host;
  QObject::connect(&host, &QTimer::timeout, [&] {
    if (!FileExists(pidFile)) return;
    host.stop();
    // The host, from inside the wait: another file for the same viewer, then the close.
    secondLoad = LoadNextIntoViewerQt(handle, File("b-shapes.svg"));
    CloseViewerQt(handle);
  });
  host.start(10);
  // This call runs the slow load, and the timer's close happens during it, so the load reports
  // failure.
  EXPECT_FALSE(LoadNextIntoViewerQt(handle, File("b-shapes.svg")));
  EXPECT_FALSE(secondLoad);
  EXPECT_EQ(OpenViewerCountQt(), 0u);
  // The form's deletion is deferred until the load unwinds; the QPointer becomes null once the
  // widget is actually deleted.
  ASSERT_TRUE(WaitUntil([&] { return ClosingViewerCountQt() == 0 && form.isNull(); }));
}

}  // namespace
}  // namespace pictara

int main(int argc, char** argv) {
  // The offscreen platform lets widgets be created and painted with no display; a value already
  // set in the environment is kept, since overwrite is 0.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
