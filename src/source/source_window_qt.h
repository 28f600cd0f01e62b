// The source window in Qt (the Linux library): the text of a drawing in the read-only text view
// with XML highlighting and line numbers, and a strip of link-look labels above it for Word Wrap,
// Highlight, Format and Info. Modal to the viewer. The Win32 window's twin on the same portable
// pieces (source_form.h, source_text.h, document_report.h).
#pragma once

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace pictara {

using TSourceErrorRoute = std::function<void(const std::exception&)>;

// Opens the window for the file and returns when it has been closed; owner: the viewer's widget,
// whose window it stays above. A file that cannot be opened shows nothing; a text that cannot be
// loaded at all raises (before anything is shown). Errors of the window's commands while it is
// open go to onError (the viewer's exception report).
void ShowSourceWindowQt(const std::string& FileName, QWidget* owner, TSourceErrorRoute onError);

// The object name of the source window's dialog, and of its text view, for the tests.
inline constexpr char kSourceWindowName[] = "frmSource";
inline constexpr char kSourceTextViewName[] = "memoSQL";

}  // namespace pictara
