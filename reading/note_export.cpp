#include "reading/note_export.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "book/book_session.h"
#include "book/core/link_text.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"
#include "ui/pdf_finishing.h"

namespace brenquil {

namespace {

// The device's page at 96 dots an inch, as the note view lays text out.
QSizeF PageInViewPixels(const QPagedPaintDevice& device) {
  const QRectF page = device.pageLayout().paintRectPixels(96);
  return page.size();
}

// Whether the note's first line is its title, or begins with it: then it needs no heading.
bool StartsWithTitle(const QTextDocument& doc, const QString& title) {
  const QString wanted = title.simplified();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QString line = block.text().simplified();
    if (!line.isEmpty()) return !wanted.isEmpty() && line.startsWith(wanted);
  }
  return false;
}

void AddHeading(QTextDocument& doc, const QString& title, int depth) {
  QTextCursor at(&doc);
  at.movePosition(QTextCursor::Start);
  at.insertBlock();
  at.movePosition(QTextCursor::Start);
  QTextCharFormat heading;
  heading.setFontPointSize(depth == 0 ? 18 : 15);
  heading.setFontWeight(QFont::Bold);
  QTextBlockFormat block;
  block.setBottomMargin(10);
  at.setBlockFormat(block);
  at.insertText(title, heading);
}

// The web address a link opens, or an empty URL for every other link (notes, checkpoints,
// attachments, files on this computer: nothing a reader of the PDF could follow).
QUrl WebAddressOf(const QString& tag) {
  const ParsedLink link = ParseLinkText(tag.toStdString());
  if (link.action != LinkAction::External) return {};
  const QString target = QString::fromStdString(link.argument).trimmed();
  const QUrl url = QUrl::fromUserInput(target);
  const bool web = url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto" || url.scheme() == "ftp";
  // fromUserInput turns a bare word into a web address; only what was written as one counts.
  const bool written = target.contains("://") || target.startsWith("www.", Qt::CaseInsensitive) ||
                       target.startsWith("mailto:", Qt::CaseInsensitive);
  return web && written ? url : QUrl();
}

// Links to other notes become links to this scheme and the entry's node; once the pages are
// known they lead to the page where that note begins, if it is in the PDF.
constexpr const char* kNoteScheme = "brenquil-note";

// The note's links to web addresses and to notes stay links in the copy: the PDF writer makes
// them clickable.
void KeepLinks(QTextDocument& copy, const RichViewEdit& view, const BookSession& book, const std::vector<int>& exported) {
  struct Run {
    int from, to;
    QUrl url;
  };
  std::vector<Run> runs;
  for (QTextBlock block = copy.begin(); block != copy.end(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QVariant item = fragment.charFormat().property(kJumpItemProperty);
      if (!item.isValid()) continue;
      const QString tag = view.GetItemTag(item.toInt());
      QUrl url = WebAddressOf(tag);
      const ParsedLink link = ParseLinkText(tag.toStdString());
      if (link.action == LinkAction::Jump && ClassifyJumpKind(link.jump.kind) == JumpKind::NoteJump) {
        const QModelIndex entry = book.findEntry(ToAnsi(QString::fromStdString(link.jump.target)));
        const int node = book.tocModel()->nodeOf(entry);
        if (std::find(exported.begin(), exported.end(), node) != exported.end())
          url = QUrl(QString("%1:%2").arg(kNoteScheme).arg(node));
      }
      if (url.isValid())
        runs.push_back({fragment.position(), fragment.position() + fragment.length(), std::move(url)});
    }
  }
  for (const Run& run : runs) {
    QTextCursor at(&copy);
    at.setPosition(run.from);
    at.setPosition(run.to, QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchorHref(run.url.toString());
    at.mergeCharFormat(link);
  }
}

// Draws the documents one after another, each from a new page, with the page number in the
// bottom margin when there is room for it. The first page of each document (from 0), or
// nothing when the device cannot be painted on.
std::optional<std::vector<int>> DrawDocuments(const std::vector<const QTextDocument*>& documents,
                                              QPagedPaintDevice& device) {
  QPainter painter(&device);
  if (!painter.isActive()) return std::nullopt;
  // Text laid out at 96 dots an inch, drawn at the device's resolution.
  const double scale = device.logicalDpiX() / 96.0;
  painter.scale(scale, scale);
  const QSizeF page = PageInViewPixels(device);
  const double bottomMargin = device.pageLayout().marginsPixels(96).bottom();
  std::vector<std::unique_ptr<QTextDocument>> laidOut;
  int total = 0;
  for (const QTextDocument* original : documents) {
    laidOut.emplace_back(original->clone());
    laidOut.back()->setPageSize(page);
    total += laidOut.back()->pageCount();
  }
  // In the view's pixels, which the painter scales like the text: 9 points.
  QFont footerFont = painter.font();
  footerFont.setPixelSize(12);
  std::vector<int> firstPages;
  int number = 0;
  for (const auto& doc : laidOut) {
    firstPages.push_back(number);
    const int pages = doc->pageCount();
    for (int p = 0; p < pages; ++p, ++number) {
      if (number > 0) device.newPage();
      painter.save();
      painter.translate(0, -p * page.height());
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = QRectF(0, p * page.height(), page.width(), page.height());
      doc->documentLayout()->draw(&painter, context);
      painter.restore();
      if (bottomMargin >= 24) {
        painter.save();
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        const QRectF footer(0, page.height(), page.width(), bottomMargin / 2 + 6);
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, QString("%1 / %2").arg(number + 1).arg(total));
        painter.restore();
      }
    }
  }
  return firstPages;
}

}  // namespace

NoteExport::NoteExport(QWidget* window, BookSession& book, NoteView& notes, const Services& services, Say say)
    : window_(window), book_(book), notes_(notes), services_(services), say_(std::move(say)) {}

void NoteExport::printNote() {
  if (!book_.isOpen() || notes_.CurrentNoteId().empty()) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!DrawDocuments({notes_.TxtEdit()->document()}, printer)) say_(tr("无法打印。"));
}

void NoteExport::exportPdf(bool withBranch) {
  if (!book_.isOpen()) return;
  const QModelIndex entry = book_.ListTree()->currentIndex();
  const NoteNodeData* data = book_.tocModel()->nodeData(entry);
  if (!data) return;
  const std::optional<QString> path =
      services_.dialogs->saveFile(tr("导出为 PDF"), "PDF|*.pdf", FromAnsi(data->Title) + ".pdf");
  if (!path) return;
  const int written = writePdf(entry, withBranch, *path);
  if (written < 0) say_(tr("无法写入：%1").arg(*path));
  else say_(tr("已导出 %n 篇笔记：%1", nullptr, written).arg(*path));
}

int NoteExport::writePdf(const QModelIndex& entry, bool withBranch, const QString& path) {
  TocModel* model = book_.tocModel();
  const int top = model->nodeOf(entry);
  if (top < 0) return 0;
  std::vector<int> nodes{top};
  if (withBranch) {
    // The branch is the run of entries after it that are deeper than it.
    const TocIndex& all = model->toc();
    const auto from = static_cast<std::size_t>(top);
    for (std::size_t n = from + 1; n < all.size() && all.depth(n) > all.depth(from); ++n)
      nodes.push_back(static_cast<int>(n));
  }
  const QPersistentModelIndex before = book_.ListTree()->currentIndex();
  const int depth0 = model->toc().depth(static_cast<std::size_t>(top));
  std::vector<std::unique_ptr<QTextDocument>> taken;
  std::set<int> refused;  // locked entries of the branch whose password was refused here
  std::vector<PdfOutlineEntry> outline;
  std::vector<int> takenNodes;
  for (const int n : nodes) {
    const auto node = static_cast<std::size_t>(n);
    // A branch whose password was just refused is not asked again for each entry inside it.
    bool behindRefusal = false;
    for (int p = model->parentOf(n); p >= 0 && !behindRefusal; p = model->parentOf(p)) behindRefusal = refused.count(p);
    if (behindRefusal) continue;
    const QModelIndex at = model->indexOfNode(n);
    if (!notes_.OpenEntry(at)) {
      if (model->entry(n).locked()) refused.insert(n);
      continue;
    }
    const std::shared_ptr<const EntryVisibility> visibility = notes_.visibility();
    if (!visibility->textShown(notes_.CurrentNoteId(), notes_.shownNoteLocked()) || !visibility->titleShown(node))
      continue;
    std::unique_ptr<QTextDocument> doc(notes_.TxtEdit()->document()->clone());
    KeepLinks(*doc, *notes_.TxtEdit(), book_, nodes);
    const QString title = FromAnsi(model->nodeData(at)->Title);
    const int depth = model->toc().depth(node) - depth0;
    if (!StartsWithTitle(*doc, title)) AddHeading(*doc, title, depth);
    outline.push_back({title, depth, 0});
    takenNodes.push_back(n);
    taken.push_back(std::move(doc));
  }
  // Back to the note shown before, unless its password would be asked again.
  if (before.isValid() && before != book_.ListTree()->currentIndex() && !model->nodeData(before)->locked())
    book_.clickEntry(before);
  if (taken.empty()) return 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return -1;
  QByteArray pdf;
  PdfFinishing finishing;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // The book's title, as the window's caption shows it.
    const QString bookTitle = QGuiApplication::applicationDisplayName();
    writer.setTitle(bookTitle.isEmpty() ? outline.front().title : bookTitle);
    writer.setCreator("Brenquil");
    std::vector<const QTextDocument*> docs;
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const auto& d : taken) {
      docs.push_back(d.get());
      finishing.shownText += d->toPlainText();
      families += d->defaultFont().families();
      for (QTextBlock block = d->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) families += it.fragment().charFormat().font().families();
    }
    families.removeDuplicates();
    finishing.radicals = RadicalsSharingGlyphs(finishing.shownText, families);
    const std::optional<std::vector<int>> firstPages = DrawDocuments(docs, writer);
    if (!firstPages) return -1;
    for (std::size_t i = 0; i < taken.size(); ++i) {
      outline[i].page = (*firstPages)[i];
      finishing.jumpPages[takenNodes[i]] = (*firstPages)[i];
    }
  }
  finishing.outline = std::move(outline);
  finishing.jumpScheme = kNoteScheme;
  finishing.shownText += "0123456789 /";
  FinishPdf(pdf, finishing);  // a file it cannot finish stays as the writer wrote it
  if (file.write(pdf) != pdf.size() || !file.commit()) return -1;
  return static_cast<int>(taken.size());
}

}  // namespace brenquil
