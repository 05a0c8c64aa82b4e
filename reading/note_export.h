#pragma once

// Notes on paper: the shown note to a printer, or an entry with its whole branch to one PDF with
// a heading per entry, pictures included. Each note is shown in the window to be taken, as a
// click shows it, so a locked note is exported only once its password is given; a refused one
// is left out.
#include <QModelIndex>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QTextDocument;

namespace brenquil {

class BookSession;
class NoteView;

// Draws documents onto a paged device one after another, each from a new page; false when the
// device cannot be painted on (a file that cannot be written).
bool PrintDocuments(const std::vector<const QTextDocument*>& documents, QPagedPaintDevice& device);

// Writes `entry` (with every entry below it when `withBranch`) to a PDF file; the number of
// notes written, or -1 when the file cannot be written. The entry shown before stays shown.
int ExportToPdf(BookSession& book, NoteView& notes, const QModelIndex& entry, bool withBranch, const QString& path);

}  // namespace brenquil
