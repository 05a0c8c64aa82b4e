#pragma once

// Notes on paper: the shown note to a printer, or an entry with its whole branch to one PDF,
// pictures included, each note from a new page under a heading of its title (unless its first
// line is the title), page numbers in the footer, web links and links between the exported
// notes working, an outline of the branch and the book's title as the document's. Each note is
// shown in the window to be taken, as a click shows it, so a locked note is exported only once
// its password is given; a refused one is left out.
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <functional>

#include "ui/services.h"

class QWidget;

namespace brenquil {

class BookSession;
class NoteView;

class NoteExport : public QObject {
  Q_OBJECT
 public:
  // Says what came of it, on the window's notice line.
  using Say = std::function<void(const QString&)>;
  // The print dialog opens over `window`; the save dialog is the services'.
  NoteExport(QWidget* window, BookSession& book, NoteView& notes, const Services& services, Say say);

  // Ctrl+P: the shown note to a printer chosen in the print dialog.
  void printNote();
  // "Export to PDF…": the shown note, or its entry with the whole branch below it, to a PDF
  // file chosen in the save dialog.
  void exportPdf(bool withBranch);

 private:
  // Writes `entry` (with every entry below it when `withBranch`) to a PDF file; the number of
  // notes written, or -1 when the file cannot be written. The entry shown before stays shown.
  int writePdf(const QModelIndex& entry, bool withBranch, const QString& path);

  QWidget* window_;
  BookSession& book_;
  NoteView& notes_;
  Services services_;
  Say say_;
};

}  // namespace brenquil
