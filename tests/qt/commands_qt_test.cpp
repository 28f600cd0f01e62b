// The viewer's commands in the Qt windows, without a display: the context menu and its states, the
// colour dialogs and what they write to the settings, the clipboard's formats (also through the
// host's Copy), Convert File with its save and size dialogs, and the source window with its text
// view. Each drives the real widget the way a user does and looks at what the portable command did.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include <fstream>
#include <sstream>

#include "qt_fixture.h"
#include "source/source_window_qt.h"
#include "textview/text_view_qt.h"
#include "viewer/viewer_dialogs_qt.h"

namespace pictara {
namespace {

using namespace qttest;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream then hands nothing to the buffer.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The menu's entries as "caption|enabled|checked", separators as "-".
std::vector<std::string> Entries(const QMenu* menu) {
  // An unchecked entry ends in a bare "|", for example "Close|on|". That is why the expected lists
  // spell unchecked entries with a trailing separator and nothing after it.
  std::vector<std::string> out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out.push_back("-");
      continue;
    }
    out.push_back(a->text().toStdString() + "|" + (a->isEnabled() ? "on" : "off") + "|" +
                  (a->isChecked() ? "checked" : ""));
  }
  return out;
}

// Compares only the text before the first tab, so "Toggle Fit Image" finds "Toggle Fit Image\tF".
// Returns nullptr when no entry matches, and the callers use the result without checking it.
QAction* ActionNamed(const QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text().section(QChar(u'\t'), 0, 0) == caption) return a;
  return nullptr;
}

// Chooses an entry of an open menu as the keyboard does.
void Choose(QMenu* menu, QAction* action) {
  // Making the entry active first lets the Return key trigger it as a keyboard user would. The
  // menu then closes and its action fires.
  menu->setActiveAction(action);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(menu, &enter);
}

// Types a full name into a save dialog's name field, as a user does (selectFile of a name in
// another folder changes the folder in the background, and accept may come first).
void TypeFileName(QFileDialog* d, const fs::path& name) {
  // Looks up the dialog's own name field by its object name. The ASSERT returns only from this
  // helper, so the caller goes on and accepts the dialog with whatever name it holds.
  auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  // Setting the text of the field leaves the dialog's current folder as it is. Accepting then
  // takes the full name exactly as typed.
  edit->setText(QString::fromStdString(name.string()));
}

class QtCommandsTest : public QtViewerTest {
 protected:
  // The fixed 500 x 400 geometry gives the pixel tests a known box size. The handle is kept so
  // that TearDown can close a viewer the test left open.
  QWidget* Open(const std::string& file) {
    handle_ = CreateViewerQt(parent_, file);
    QWidget* form = ViewerWidgetOf(handle_);
    if (form) form->setGeometry(0, 0, 500, 400);
    return form;
  }
  void TearDown() override {
    // A test that closes its viewer itself sets handle_ to 0 first, so that no handle is closed
    // twice.
    if (handle_) CloseViewerQt(handle_);
    // Clearing the clipboard means the next test starts without an image or PNG from this one.
    QApplication::clipboard()->clear();
    QtViewerTest::TearDown();
  }
  // A right click on the picture.
  void RightClick(QWidget* form) {
    // The event goes to the image box at its centre. Its global position comes from mapToGlobal,
    // so the menu opens where a real click would put it.
    imagebox::ZoomImageBoxWidget* box = BoxOf(form);
    const QPoint at(box->width() / 2, box->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &e);
  }
  // Chooses a menu entry after a right click on the picture; the command runs when the menu has
  // closed, inside this call.
  bool ChooseFromMenu(QWidget* form, const char* caption) {
    // The watcher fires when the popup appears and picks the entry inside the menu's own loop.
    // done stays false when no menu was shown, and the caller's ASSERT then stops the test.
    WhenShown menu(Popup, [&](QWidget* w) {
      auto* m = qobject_cast<QMenu*>(w);
      Choose(m, ActionNamed(m, caption));
    });
    RightClick(form);
    return menu.done;
  }
  // The settings file the viewer writes under the test's config folder. The tests search it for
  // the line each command should have written.
  std::string Ini() const { return ReadFile(folder_ / "config" / "pictara" / "Pictara.ini"); }

  uintptr_t handle_ = 0;
};

TEST_F(QtCommandsTest, ARightClickOpensTheMenuWithItsElevenEntriesAndTheirStates) {
  // Two settings states: fresh, and one with the chessboard on and a default open size. They show
  // that the checked mark and the Default Size entry follow the settings.
  struct Case {
    const char* name;
    bool backgroundImage;
    int32_t openWidth;
  } const kCases[] = {{"fresh settings", false, 0}, {"chessboard on, a default size", true, 640}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings().BackgroundImage = c.backgroundImage;
    Settings().OpenWidth = c.openWidth;
    // The height is set only together with a width, so the first case has no default size at all.
    Settings().OpenHeight = c.openWidth ? 480 : 0;
    QWidget* form = Open(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    std::vector<std::string> top, reload;
    WhenShown menu(Popup, [&](QWidget* w) {
      auto* m = qobject_cast<QMenu*>(w);
      top = Entries(m);
      QMenu* sub = ActionNamed(m, "Reload Image")->menu();
      // The submenu builds its items only when it is about to show. Without this emit the submenu
      // would still be empty, and the reload[0] and reload[1] checks would read nothing.
      emit sub->aboutToShow();  // as when it opens: the items are made by the Shift state then
      reload = Entries(sub);
      // The menu is closed without choosing anything, so no command runs and the settings stay as
      // this case set them.
      m->close();
    });
    RightClick(form);
    ASSERT_TRUE(menu.done);
    const std::vector<std::string> expected = {
        "Copy to Clipboard|on|", "Convert File...|on|", "-", "Reload Image|on|", "Toggle Fit Image\tF|on|",
        "Background Color...|on|", std::string("Background Image\tCtrl+B|on|") + (c.backgroundImage ? "checked" : ""),
        "Image Background Color...|on|", "Source...|on|", "-", "Close|on|"};
    // Eleven entries: nine commands and two separators. Only the Background Image entry changes
    // between the two cases.
    EXPECT_EQ(top, expected);
    ASSERT_FALSE(reload.empty());
    EXPECT_EQ(reload[0], std::string("Default Size|") + (c.openWidth ? "on" : "off") + "|");
    EXPECT_EQ(reload[1], "Original Size\tE|on|");
    // Each case opens its own viewer, so it is closed here and handle_ is cleared before TearDown
    // can close it again.
    CloseViewerQt(handle_);
    handle_ = 0;
  }
}

TEST_F(QtCommandsTest, MenuEntriesRunTheirCommandsAndCloseClosesTheViewerWindow) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(ChooseFromMenu(form, "Background Image"));
  // The command changes the live settings and also writes them out at once, as the check of the
  // ini file shows.
  EXPECT_TRUE(Settings().BackgroundImage);
  EXPECT_NE(Ini().find("BackgroundImage=1"), std::string::npos) << Ini();
  ASSERT_TRUE(ChooseFromMenu(form, "Close"));
  // The window is still visible right after the command returns. Only WaitUntil, which runs the
  // event loop, lets the posted close take effect.
  EXPECT_TRUE(window_->isVisible()) << "the close is posted, as the Esc key's";
  ASSERT_TRUE(WaitUntil([&] { return !window_->isVisible(); }));
}

TEST_F(QtCommandsTest, TheChessboardShowsThroughTheTransparentPartAndGoesOffAgain) {
  // A fixture with a transparent area is copied in under the test's files folder, so the viewer
  // opens it like any other file.
  fs::copy_file(kViewerFixtures + "edge_transparent100.svg", folder_ / "files" / "c-edge.svg");
  QWidget* form = Open(File("c-edge.svg"));
  ASSERT_NE(form, nullptr);
  imagebox::ZoomImageBoxWidget* box = BoxOf(form);
  // The picture's top right corner (transparent), at 100 % in the middle of the box.
  const QPoint corner = box->mapTo(form, QPoint(box->width() / 2 + 45, box->height() / 2 - 45));
  EXPECT_EQ(PixelAt(form, corner.x(), corner.y()), 0xFFFFFFu) << "the image background follows white";
  ASSERT_TRUE(ChooseFromMenu(form, "Background Image"));
  // The built-in tile: grey and white squares of 16 pixels.
  int grey = 0;
  // Samples ten points, 4 pixels apart, over 40 pixels leftwards from the corner. With 16-pixel
  // squares the span crosses grey squares, so more than two samples should be grey.
  for (int dx = 0; dx < 40; dx += 4) grey += PixelAt(form, corner.x() - dx, corner.y()) == 0xC8C8C8u;
  EXPECT_GT(grey, 2) << "the chessboard under the transparent part";
  ASSERT_TRUE(ChooseFromMenu(form, "Background Image"));
  grey = 0;
  for (int dx = 0; dx < 40; dx += 4) grey += PixelAt(form, corner.x() - dx, corner.y()) == 0xC8C8C8u;
  // After the second toggle not one of the same ten samples may be grey, and the ini file must
  // show the flag written back as 0.
  EXPECT_EQ(grey, 0);
  EXPECT_NE(Ini().find("BackgroundImage=0"), std::string::npos) << Ini();
}

TEST_F(QtCommandsTest, TheColourDialogsShowTheSettingsAsCustomColoursAndWriteTheChoice) {
  struct Case {
    const char* name;
    const char* entry;
    bool dark;
    bool accept;
    // Each colour is masked to 24 bits, so the alpha byte of the dialog's colour does not take
    // part in the comparison.
    std::vector<QRgb> custom;  // slots 0 to 3 as the dialog opens
    const char* iniLine;       // written by the command; null: nothing written
    std::function<void()> check;
  };
  const QRgb kBlack = 0x000000, kWhite = 0xFFFFFF, kDark = 0x202020;
  // The dialog picks red 0x12, green 0x34, blue 0x56, which the settings hold as 0x563412. The
  // light key is written as "$00563412". The dark key is written in decimal: 0x56*65536 + 0x34*256
  // + 0x12 = 5636096 + 13312 + 18 = 5649426.
  const Case kCases[] = {
      {"background, light", "Background Color...", false, true, {kBlack, kBlack, kWhite, kDark},
       "BackgroundColor=$00563412", [] {
         EXPECT_EQ(Settings().BackgroundColor, 0x563412u);
         EXPECT_EQ(Settings().BackgroundColorDark, 0x202020u) << "the other appearance stays";
       }},
      {"image background, dark, chessboard goes off", "Image Background Color...", true, true, {kWhite, kDark, kBlack, kBlack},
       "ImageBackgroundColorDark=5649426", [] {
         EXPECT_EQ(Settings().ImageBackgroundColorDark, 0x563412u);
         EXPECT_EQ(Settings().ImageBackgroundColor, FollowBackgroundColor);
         EXPECT_FALSE(Settings().BackgroundImage);
       }},
      {"cancelled", "Background Color...", false, false, {kBlack, kBlack, kWhite, kDark}, nullptr, [] { EXPECT_EQ(Settings().BackgroundColor, 0xFFFFFFu); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from default settings. The chessboard is on, so the image-background case
    // can show that choosing a colour turns it off.
    Settings() = TSettings{};
    Settings().RSVGPath = (folder_ / "convert.sh").string();
    Settings().BackgroundImage = true;
    // The ini file is reset to a bare section. Ini().find then sees only what this case wrote, and
    // the cancel case can show that nothing was added.
    std::ofstream(folder_ / "config" / "pictara" / "Pictara.ini") << "[Setup]\n";
    QPalette palette = parent_->palette();
    // The parent's window colour decides light or dark appearance, and with it which settings key
    // the command writes.
    palette.setColor(QPalette::Window, c.dark ? QColor(40, 40, 40) : QColor(239, 239, 239));
    parent_->setPalette(palette);
    // The host's own custom colours, which our dialog must leave as it found them.
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QColor(i, 100, 200));
    QWidget* form = Open(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    std::vector<QRgb> shown;
    WhenShown dialog(Modal<QColorDialog>, [&](QWidget* w) {
      auto* d = qobject_cast<QColorDialog*>(w);
      // The slots are read as the dialog opens, before the choice, so they reflect what the
      // command loaded from the settings.
      for (int i = 0; i < 4; ++i) shown.push_back(QColorDialog::customColor(i).rgb() & 0xFFFFFF);
      d->setCurrentColor(QColor(0x12, 0x34, 0x56));
      if (c.accept) d->accept();
      else d->reject();
    });
    ASSERT_TRUE(ChooseFromMenu(form, c.entry));
    ASSERT_TRUE(dialog.done);
    EXPECT_EQ(shown, c.custom) << "ColorA to ColorD, the follow value as black";
    c.check();
    // What the command chose is in the settings file too; a cancel writes nothing.
    if (c.iniLine) EXPECT_NE(Ini().find(c.iniLine), std::string::npos) << Ini();
    else EXPECT_EQ(Ini().find("563412"), std::string::npos) << Ini();
    // Every slot is compared, not only the four the viewer fills.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
      EXPECT_EQ(QColorDialog::customColor(i), QColor(i, 100, 200)) << "custom slot " << i << " put back";
    CloseViewerQt(handle_);
    handle_ = 0;
  }
}

TEST_F(QtCommandsTest, CopyPutsTheImageAndAPngWithItsAlphaOnTheClipboardFromTheMenuAndTheHost) {
  // A fixture with an opaque half, a half-transparent half and a transparent strip. It lets the
  // PNG's alpha be checked at three points.
  fs::copy_file(kViewerFixtures + "half_transparent100x50.svg", folder_ / "files" / "c-half.svg");
  struct Case {
    const char* name;
    bool copyPng;
    bool fromHost;  // ListSendCommand with lc_copy, else the menu entry
  } const kCases[] = {{"menu", true, false}, {"host's Copy", true, true}, {"no PNG wanted", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clearing before each case makes the hasImage check below prove that select-all and new
    // params put nothing on the clipboard.
    QApplication::clipboard()->clear();
    Settings().CopyPngToClipboard = c.copyPng;
    QWidget* form = Open(File("c-half.svg"));
    ASSERT_NE(form, nullptr);
    // The host's select-all and new parameters are taken and change nothing.
    SendCommandToViewerQt(handle_, kListCommandSelectAll);
    SendCommandToViewerQt(handle_, kListCommandNewParams);
    const QMimeData* before = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!before || !before->hasImage());
    if (c.fromHost) SendCommandToViewerQt(handle_, kListCommandCopy);
    else ASSERT_TRUE(ChooseFromMenu(form, "Copy to Clipboard"));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasImage());
    // The plain image carries no alpha and has the picture's natural size, 100 x 50, however the
    // box shows it.
    const QImage bitmap = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(bitmap.size(), QSize(100, 50)) << "the natural size";
    EXPECT_FALSE(bitmap.hasAlphaChannel());
    EXPECT_EQ(data->formats().contains("image/png"), c.copyPng) << data->formats().join(",").toStdString();
    // When the PNG is not wanted, its absence from the formats is all there is to check for this
    // case.
    if (!c.copyPng) continue;
    const QByteArray png = data->data("image/png");
    // The eight-byte PNG signature shows that a complete file was placed, not bare pixel data.
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << "a whole PNG file";
    const QImage withAlpha = QImage::fromData(png, "PNG");
    ASSERT_EQ(withAlpha.size(), QSize(100, 50));
    EXPECT_TRUE(withAlpha.hasAlphaChannel());
    EXPECT_EQ(qAlpha(withAlpha.pixel(20, 20)), 255) << "the opaque blue half";
    // The half-transparent part is allowed 126 to 130, to leave room for rounding in the
    // rendering.
    EXPECT_NEAR(qAlpha(withAlpha.pixel(80, 20)), 128, 2) << "the half-transparent red half";
    EXPECT_EQ(qAlpha(withAlpha.pixel(50, 45)), 0) << "the transparent strip";
    CloseViewerQt(handle_);
    handle_ = 0;
  }
}

TEST_F(QtCommandsTest, ConvertFileAsksForANameAndASizeAndWritesThePngAtThatSize) {
  // The target sits in a folder whose name holds a space, so the converter receives a path that
  // needs quoting.
  const fs::path target = folder_ / "out put" / "wide.png";
  fs::create_directories(target.parent_path());
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  QString suffix, filters, proposed;
  bool confirms = false;
  WhenShown save(Modal<QFileDialog>, [&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    suffix = d->defaultSuffix();
    filters = d->nameFilters().join(";;");
    // The name the dialog proposes: the source's base name with .png, in the source's own folder.
    proposed = d->selectedFiles().value(0);
    confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
    TypeFileName(d, target);
    // Cast to QDialog so the plain accept of the base class is used, not QFileDialog's own accept.
    static_cast<QDialog*>(d)->accept();
  });
  std::vector<std::string> rows;
  QString caption, info;
  std::pair<int, int> start, afterSwap;
  WhenShown size(
      [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == kSizeDialogName
                      ? QApplication::activeModalWidget() : nullptr; },
      [&](QWidget* d) {
        caption = d->windowTitle();
        info = d->findChild<QLabel*>("lblInfo")->text();
        auto* combo = d->findChild<QComboBox*>("comboSizes");
        // Rows are collected before any change. Row 0 holds the picture's own size and row 2 is
        // empty.
        for (int i = 0; i < combo->count(); ++i) rows.push_back(combo->itemText(i).toStdString());
        auto* w = d->findChild<QSpinBox*>("edWidth");
        auto* h = d->findChild<QSpinBox*>("edHeight");
        start = {w->value(), h->value()};
        // The user picks "1920 x 1080" and swaps the two.
        const int row = combo->findText("1920 x 1080");
        combo->setCurrentIndex(row);
        // setCurrentIndex alone does not send activated, and activated is what the dialog reacts
        // to by filling the two spin boxes.
        emit combo->activated(row);
        d->findChild<QPushButton*>("btResizeSwapSizes")->click();
        afterSwap = {w->value(), h->value()};
        // Closes the size dialog the way that lets the conversion go ahead, as the file written
        // below shows.
        d->findChild<QPushButton*>("Button1")->click();
      });
  ASSERT_TRUE(ChooseFromMenu(form, "Convert File..."));
  ASSERT_TRUE(save.done);
  ASSERT_TRUE(size.done);
  EXPECT_EQ(suffix, "png");
  EXPECT_EQ(filters, "*.png (*.png)");
  EXPECT_EQ(fs::path(proposed.toStdString()), folder_ / "files" / "a-square.png");
  EXPECT_TRUE(confirms) << "an existing file is asked about";
  EXPECT_EQ(caption, "Select max image dimensions");
  EXPECT_EQ(info, "Please enter maximal image dimensions for save to PNG:");
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "100 x 100");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "1280 x 720");
  EXPECT_EQ(start, std::make_pair(100, 100));
  EXPECT_EQ(afterSwap, std::make_pair(1080, 1920));
  const QImage written(QString::fromStdString(target.string()), "PNG");
  // The square is scaled to fit within 1080 x 1920, so the smaller ratio wins: min(1080/100,
  // 1920/100) = 10.8, giving 1080 x 1080.
  EXPECT_EQ(written.size(), QSize(1080, 1080)) << "the square drawing rendered anew to fit 1080 x 1920";
}

TEST_F(QtCommandsTest, TheSizeDialogClampsTheStartAndCancelWritesNothing) {
  struct Case {
    const char* name;
    bool cancelSave;
  } const kCases[] = {{"save dialog cancelled", true}, {"size dialog cancelled with Esc", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / "never.png";
    QWidget* form = Open(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    WhenShown save(Modal<QFileDialog>, [&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      TypeFileName(d, target);
      if (c.cancelSave) d->reject();
      else static_cast<QDialog*>(d)->accept();
    });
    WhenShown size(
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == kSizeDialogName
                        ? QApplication::activeModalWidget() : nullptr; },
        [&](QWidget* d) {
          auto* w = d->findChild<QSpinBox*>("edWidth");
          // The spin box clamps at once, so 50000 reads back as its upper bound of 10000.
          w->setValue(50000);
          EXPECT_EQ(w->value(), 10000) << "kept within 2 ... 10000";
          QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          // Esc is sent to the focused spin box; the dialog closes as cancelled.
          QApplication::sendEvent(w, &esc);
        });
    const size_t convertsBefore = ConverterCalls().size();
    ASSERT_TRUE(ChooseFromMenu(form, "Convert File..."));
    // When the save dialog is cancelled the size dialog never opens, so its watcher stays undone.
    EXPECT_EQ(size.done, !c.cancelSave);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ConverterCalls().size(), convertsBefore) << "nothing rendered";
    CloseViewerQt(handle_);
    handle_ = 0;
  }
}

TEST_F(QtCommandsTest, AConverterThatWritesNothingGivesConvertErrorAndNoFile) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  // The script exits with an error and writes no PNG. The command reports this through the
  // viewer's error box.
  WriteScript("fails.sh", "exit 1\n");
  Settings().RSVGPath = (folder_ / "fails.sh").string();
  const fs::path target = folder_ / "never.png";
  WhenShown save(Modal<QFileDialog>, [&](QWidget* w) {
    TypeFileName(qobject_cast<QFileDialog*>(w), target);
    static_cast<QDialog*>(w)->accept();
  });
  // No size is changed here: the dialog is confirmed with its starting values.
  WhenShown size([] { QWidget* w = QApplication::activeModalWidget();
                      return w && w->objectName() == kSizeDialogName ? w : nullptr; },
                 [](QWidget* d) { d->findChild<QPushButton*>("Button1")->click(); });
  QString title, text;
  WhenShown report(Modal<QMessageBox>, [&](QWidget* w) {
    title = w->windowTitle();
    text = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QMessageBox*>(w)->accept();
  });
  ASSERT_TRUE(ChooseFromMenu(form, "Convert File..."));
  EXPECT_TRUE(size.done);
  ASSERT_TRUE(report.done);
  EXPECT_EQ(title, "Pictara Error");
  EXPECT_EQ(text, "EConvertError\nConvert Error") << "the class name on a line of its own";
  EXPECT_FALSE(fs::exists(target));
  // Checks that the busy cursor set for rendering is taken off again after the error.
  EXPECT_FALSE(QApplication::overrideCursor()) << "the busy cursor is gone";
}

TEST_F(QtCommandsTest, TheSaveDialogStaysOpenForANameInAFolderThatDoesNotExist) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  QString warning;
  // The name in a missing folder, OK; the warning, OK; the dialog again, where the user gives up.
  WhenShown save(Modal<QFileDialog>, [&](QWidget* w) {
    // A name in a folder that does not exist. The dialog warns and opens again instead of
    // returning it.
    TypeFileName(qobject_cast<QFileDialog*>(w), folder_ / "no such folder" / "x.png");
    static_cast<QDialog*>(w)->accept();
  });
  WhenShown box(Modal<QMessageBox>, [&](QWidget* m) {
    warning = qobject_cast<QMessageBox*>(m)->text();
    qobject_cast<QMessageBox*>(m)->accept();
  });
  // This watcher matches a file dialog only after the warning was dismissed, so it catches the
  // second showing and not the first.
  WhenShown again([&]() -> QWidget* { return box.done ? Modal<QFileDialog>() : nullptr; },
                  [&](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  const size_t convertsBefore = ConverterCalls().size();
  ASSERT_TRUE(ChooseFromMenu(form, "Convert File..."));
  EXPECT_TRUE(save.done && box.done && again.done);
  EXPECT_TRUE(warning.contains("no such folder")) << warning.toStdString();
  EXPECT_EQ(ConverterCalls().size(), convertsBefore) << "nothing rendered";
}

// ---- The source window ----------------------------------------------------------------------------

class QtSourceWindowTest : public QtCommandsTest {
 protected:
  // Opens the source window from the menu and runs `body` on it while it is open; the window is
  // closed with Esc afterwards unless the body closed it.
  void WithSourceWindow(QWidget* form, const std::function<void(QDialog*, TTextViewQt*)>& body) {
    // closed tells whether the window ended up gone or hidden, whether the body or the Esc below
    // closed it.
    bool closed = false;
    WhenShown window(Modal<QDialog>, [&](QWidget* w) {
      auto* d = qobject_cast<QDialog*>(w);
      ASSERT_EQ(d->objectName(), kSourceWindowName);
      // The body may close the dialog and cause it to be deleted. QPointer becomes null then, so
      // the window is not used after it is freed.
      QPointer<QDialog> guard(d);
      body(d, d->findChild<TTextViewQt*>(kSourceTextViewName));
      if (guard && guard->isVisible()) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Esc goes to the text view, where the focus is, as the keyboard would deliver it.
        QApplication::sendEvent(guard->findChild<TTextViewQt*>(kSourceTextViewName), &esc);
      }
      closed = !guard || !guard->isVisible();
    });
    ASSERT_TRUE(ChooseFromMenu(form, "Source..."));
    ASSERT_TRUE(window.done);
    EXPECT_TRUE(closed) << "Esc closes the window";
  }
  static QLabel* Label(QDialog* d, const char* text) {
    // Matches the exact label text. Returns nullptr when no label has it, and some callers pass
    // the result straight to Click.
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text() == text) return l;
    return nullptr;
  }
  static void Click(QWidget* w) {
    // Press and release at (2, 2), inside even a small label, make up a full click.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
  static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &e);
  }
  // Pixels of the view's viewport close to `colour` (the glyphs' edges are smoothed).
  static int CountColour(TTextViewQt* view, QRgb colour) {
    // Grabs only the viewport, so the line-number margin's frame and the scroll bars stay outside
    // the count.
    const QImage image = view->viewport()->grab().toImage();
    // With this environment variable set, the grabbed image is saved to the path it names for
    // inspection.
    if (getenv("PICTARA_KEEP_SOURCE_SHOT")) image.save(getenv("PICTARA_KEEP_SOURCE_SHOT"));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Each channel may differ by less than 40, so the smoothed edge pixels of the glyphs count
        // as the colour too.
        n += std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
             std::abs(qBlue(p) - qBlue(colour)) < 40;
      }
    return n;
  }
};

TEST_F(QtSourceWindowTest, ShowsTheTextWithLineNumbersAndTheWindowsColoursAndEscKeepsTheViewer) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  WithSourceWindow(form, [&](QDialog* d, TTextViewQt* view) {
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Source of " + File("a-square.svg"));
    // The drawing file has four lines, so the label shows 4 and the plan below has four rows.
    EXPECT_NE(Label(d, "Lines: 4"), nullptr);
    for (const char* link : {"Word Wrap", "Highlight", "Format", "Info"}) {
      QLabel* l = Label(d, link);
      ASSERT_NE(l, nullptr) << link;
      EXPECT_TRUE(l->font().underline()) << link;
      EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 0xA0)) << link;
    }
    EXPECT_EQ(d->focusWidget(), view) << "the text view is the active control";
    const textview::TPaintPlan plan = view->PlanVisible();
    ASSERT_EQ(plan.rows.size(), 4u);
    // Without word wrap each row starts its own line, including the last of the four.
    EXPECT_TRUE(plan.rows[3].firstOfLine);
    // Element names blue, attribute names red, values 0xFF0080 as the window sets them.
    EXPECT_GT(CountColour(view, 0x0000FF), 20) << "element names";
    EXPECT_GT(CountColour(view, 0xFF0000), 20) << "attribute names";
    EXPECT_GT(CountColour(view, 0x8000FF), 20) << "attribute values";
    // Highlight off: plain text; on again: the window's colours again.
    Click(Label(d, "Highlight"));
    // With highlighting off not one pixel may be element-name blue, even within the tolerance.
    EXPECT_EQ(CountColour(view, 0x0000FF), 0);
    Click(Label(d, "Highlight"));
    EXPECT_GT(CountColour(view, 0x0000FF), 20);
  });
  EXPECT_TRUE(window_->isVisible()) << "the viewer stays";
  EXPECT_NE(ViewerWidgetOf(handle_), nullptr);
}

TEST_F(QtSourceWindowTest, WordWrapSelectAllCopyAndFormat) {
  // One long line: wraps into several rows; Format breaks it into lines.
  std::ofstream(folder_ / "files" / "c-long.svg")
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g><rect width=\"10\" height=\"10\""
         " fill=\"#123456\"/><rect x=\"1\" width=\"5\" height=\"5\" fill=\"#654321\"/></g><desc>a long line that must wrap"
         " in a window of eight hundred pixels or so, well beyond its right edge</desc></svg>";
  QWidget* form = Open(File("c-long.svg"));
  ASSERT_NE(form, nullptr);
  WithSourceWindow(form, [&](QDialog* d, TTextViewQt* view) {
    // The whole file is one line, so without wrap it takes one row, with a horizontal bar for its
    // overflow.
    EXPECT_EQ(view->PlanVisible().rows.size(), 1u);
    EXPECT_TRUE(view->horizontalScrollBar()->isVisibleTo(view));
    Click(Label(d, "Word Wrap"));
    EXPECT_TRUE(view->WordWrap());
    EXPECT_GT(view->PlanVisible().rows.size(), 1u) << "the line wraps";
    EXPECT_FALSE(view->horizontalScrollBar()->isVisibleTo(view)) << "vertical bar only";

    // Ctrl+A then Ctrl+C copy the whole text, checked here by its first and last characters.
    Key(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(view->SelectionEmpty());
    Key(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("<svg xmlns"));
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("</desc></svg>"));

    Click(Label(d, "Format"));
    // Format re-lays the single line into several, and the line-count label follows the new count.
    EXPECT_GT(view->Model().LineCount(), 3u);
    EXPECT_NE(Label(d, ("Lines: " + std::to_string(view->Model().LineCount())).c_str()), nullptr);
  });
}

TEST_F(QtSourceWindowTest, ADragSelectsAndTheViewsMenuCopiesOrSelectsAll) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  WithSourceWindow(form, [&](QDialog*, TTextViewQt* view) {
    QWidget* port = view->viewport();
    const textview::TViewGeometry& g = view->Geometry();
    // Line 2 from its start to the far right: the whole line.
    const int y = g.rowHeight + g.rowHeight / 2;
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(g.TextLeft(), y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The move carries the held left button in its buttons, as a drag does, and it reaches past
    // the end of the line.
    QMouseEvent move(QEvent::MouseMove, QPoint(port->width() - 4, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(port->width() - 4, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &press);
    QApplication::sendEvent(port, &move);
    QApplication::sendEvent(port, &release);
    ASSERT_FALSE(view->SelectionEmpty());
    auto fromMenu = [&](const char* entry, bool* enabled) {
      WhenShown menu(Popup, [&](QWidget* w) {
        auto* m = qobject_cast<QMenu*>(w);
        // The view's own menu has two entries, Copy and Select All.
        EXPECT_EQ(Entries(m).size(), 2u);
        *enabled = ActionNamed(m, entry)->isEnabled();
        if (*enabled) Choose(m, ActionNamed(m, entry));
        else m->close();  // a greyed entry cannot be chosen
      });
      QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(40, 40), port->mapToGlobal(QPoint(40, 40)));
      QApplication::sendEvent(port, &e);
      EXPECT_TRUE(menu.done);
    };
    bool enabled = false;
    fromMenu("Copy", &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">");
    // A click collapses the selection: Copy is greyed, Select All takes everything.
    QApplication::sendEvent(port, &press);
    QApplication::sendEvent(port, &release);
    EXPECT_TRUE(view->SelectionEmpty());
    fromMenu("Copy", &enabled);
    EXPECT_FALSE(enabled);
    fromMenu("Select All", &enabled);
    EXPECT_EQ(view->Selection().End().line, 3u);
  });
}

// A jump to the end of a large text, wrapped, before the idle work got there: the last line is
// shown at once, and still shown when the idle work has laid out and highlighted everything
// (the rows renumbered, the provisional colours checked).
TEST_F(QtSourceWindowTest, CtrlEndOnALargeWrappedTextShowsTheEndAndKeepsItThroughTheIdleWork) {
  {
    // 40000 rect lines plus the opening and closing tags make 40002 lines, each long enough to
    // wrap. The idle work is then still busy when the jump comes.
    std::ofstream out(folder_ / "files" / "c-large.svg");
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
    for (int i = 0; i < 40000; ++i)
      out << "  <rect id=\"r" << i << "\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#c0c0c0\"/> <!-- a comment"
          << " long enough that the line wraps in the window -->\n";
    out << "</svg>\n";
  }
  QWidget* form = Open(File("c-large.svg"));
  ASSERT_NE(form, nullptr);
  WithSourceWindow(form, [&](QDialog* d, TTextViewQt* view) {
    Click(Label(d, "Word Wrap"));
    // The test relies on the idle layout not having finished yet. Otherwise the case it means to
    // cover would not arise.
    ASSERT_FALSE(view->IdleDone()) << "the jump comes before the idle work got there";
    Key(view, Qt::Key_End, Qt::ControlModifier);
    // The last line's index is taken after the jump, from the model's current count.
    const uint32_t last = static_cast<uint32_t>(view->Model().LineCount() - 1);
    textview::TPaintPlan plan = view->PlanVisible();
    ASSERT_FALSE(plan.rows.empty());
    EXPECT_EQ(plan.rows.back().line, last);
    const uint32_t firstShown = plan.rows.front().line;
    ASSERT_TRUE(WaitUntil([&] { return view->IdleDone(); }));
    plan = view->PlanVisible();
    EXPECT_EQ(plan.rows.back().line, last);
    // After the idle work has measured every wrapped line, the same line must remain at the top,
    // not only the last one at the bottom.
    EXPECT_EQ(plan.rows.front().line, firstShown) << "the same text at the top";
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum()) << "the bar at its end";
  });
}

TEST_F(QtSourceWindowTest, InfoShowsTheReportInAMessageBox) {
  QWidget* form = Open(File("a-square.svg"));
  ASSERT_NE(form, nullptr);
  // The report of the drawing shown: the square, 100 x 100.
  QString report, title;
  WithSourceWindow(form, [&](QDialog* d, TTextViewQt*) {
    WhenShown box(Modal<QMessageBox>, [&](QWidget* w) {
      // Only the start of the report is compared: the computed size, the application line and the
      // drawing's own attributes.
      auto* m = qobject_cast<QMessageBox*>(w);
      report = m->text();
      title = m->windowTitle();
      m->accept();
    });
    Click(Label(d, "Info"));
    EXPECT_TRUE(box.done);
  });
  EXPECT_EQ(title, "Pictara");
  EXPECT_TRUE(report.startsWith("Calculated Dimensions: 100 x 100\nApplication: \nViewBox: 0 0 100 100\nWidth: 100\n"))
      << report.toStdString();
}

// The host may close the viewer while one of its modal windows runs its loop (the menu's, a
// dialog's): the viewer is freed only when that window has returned, and nothing runs afterwards
// on a freed viewer.
TEST_F(QtCommandsTest, AHostCloseWhileAMenuOrDialogIsOpenWaitsUntilItHasClosed) {
  struct Case {
    const char* name;
    // The source window is matched by its object name, because the generic QDialog matcher would
    // also catch other modal dialogs.
    const char* entry;  // null: the menu itself
    std::function<QWidget*()> find;
  };
  const Case kCases[] = {
      {"the menu", nullptr, Popup},
      {"the colour dialog", "Background Color...", Modal<QColorDialog>},
      {"the save dialog", "Convert File...", Modal<QFileDialog>},
      {"the source window", "Source...", [] {
         QWidget* w = QApplication::activeModalWidget();
         return w && w->objectName() == kSourceWindowName ? w : nullptr;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QWidget* form = Open(File("a-square.svg"));
    ASSERT_NE(form, nullptr);
    // The handle is kept locally and handle_ cleared, because the close below happens inside the
    // window and TearDown must not close it again.
    const uintptr_t handle = handle_;
    handle_ = 0;
    size_t closingWhileOpen = 0;
    // Guards the form, which becomes null once the deferred free has really taken place.
    QPointer<QWidget> formGuard(form);
    WhenShown window(c.find, [&](QWidget* w) {
      // The close arrives while the modal loop is running. The viewer is then counted as closing
      // but must stay alive.
      CloseViewerQt(handle);
      closingWhileOpen = ClosingViewerCountQt();
      // The user then closes the window the way that runs the most afterwards: a menu entry is
      // chosen, a colour or a name is taken.
      if (auto* menu = qobject_cast<QMenu*>(w)) Choose(menu, ActionNamed(menu, "Toggle Fit Image"));
      else if (auto* colour = qobject_cast<QColorDialog*>(w)) colour->accept();
      else if (auto* save = qobject_cast<QFileDialog*>(w)) static_cast<QDialog*>(save)->reject();
      else static_cast<QDialog*>(w)->reject();
    });
    if (c.entry) ASSERT_TRUE(ChooseFromMenu(form, c.entry));
    else RightClick(form);
    ASSERT_TRUE(window.done);
    EXPECT_EQ(closingWhileOpen, 1u) << "the viewer is not freed under its own window";
    // After the window returned, the event loop must finish the free. Nothing is left closing and
    // the form widget is gone.
    EXPECT_TRUE(WaitUntil([&] { return ClosingViewerCountQt() == 0 && formGuard.isNull(); }));
    // No viewer of this case remains open before the next case opens a new one.
    EXPECT_EQ(OpenViewerCountQt(), 0u);
  }
}

}  // namespace
}  // namespace pictara
