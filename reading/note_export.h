#pragma once

// Notes on paper: the shown note to a printer, or an entry with its whole branch to one PDF,
// pictures included, each note from a new page under a heading of its title (unless its first
// line is the title), page numbers in the footer, web links and links between the exported
// notes working, an outline of the branch and the book's title as the document's. Each note is
// shown in the window to be taken, as a click shows it, so a locked note is exported only once
// its password is given; a refused one is left out.
#include <QModelIndex>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QTextDocument;

namespace brenquil {

class BookSession;
class NoteView;

// Draws documents onto a paged device one after another, each from a new page, numbering the
// pages in the bottom margin; false when the device cannot be painted on.
bool PrintDocuments(const std::vector<const QTextDocument*>& documents, QPagedPaintDevice& device);

// Writes `entry` (with every entry below it when `withBranch`) to a PDF file; the number of
// notes written, or -1 when the file cannot be written. The entry shown before stays shown.
int ExportToPdf(BookSession& book, NoteView& notes, const QModelIndex& entry, bool withBranch, const QString& path);

}  // namespace brenquil
