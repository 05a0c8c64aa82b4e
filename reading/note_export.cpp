#include "reading/note_export.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <memory>
#include <set>

#include "book/book_session.h"
#include "book/core/link_text.h"
#include "book/note_view.h"
#include "book/toc_model.h"
#include "richview/rich_controls.h"
#include "richview/rich_view_edit.h"
#include "ui/ansi_text.h"

namespace brenquil {

namespace {

// The device's page at 96 dots an inch, as the note view lays text out.
QSizeF PageInViewPixels(const QPagedPaintDevice& device) {
  const QRectF page = device.pageLayout().paintRectPixels(96);
  return page.size();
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

// The note's links to web addresses stay links in the copy: the PDF writer makes them clickable.
void KeepWebLinks(QTextDocument& copy, const RichViewEdit& view) {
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
      if (QUrl url = WebAddressOf(view.GetItemTag(item.toInt())); url.isValid())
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

}  // namespace

bool PrintDocuments(const std::vector<const QTextDocument*>& documents, QPagedPaintDevice& device) {
  QPainter painter(&device);
  if (!painter.isActive()) return false;
  // Text laid out at 96 dots an inch, drawn at the device's resolution.
  const double scale = device.logicalDpiX() / 96.0;
  painter.scale(scale, scale);
  const QSizeF page = PageInViewPixels(device);
  bool first = true;
  for (const QTextDocument* original : documents) {
    std::unique_ptr<QTextDocument> doc(original->clone());
    doc->setPageSize(page);
    const int pages = doc->pageCount();
    for (int p = 0; p < pages; ++p) {
      if (!first) device.newPage();
      first = false;
      painter.save();
      painter.translate(0, -p * page.height());
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = QRectF(0, p * page.height(), page.width(), page.height());
      doc->documentLayout()->draw(&painter, context);
      painter.restore();
    }
  }
  return true;
}

int ExportToPdf(BookSession& book, NoteView& notes, const QModelIndex& entry, bool withBranch, const QString& path) {
  TocModel* model = book.tocModel();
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
  const QPersistentModelIndex before = book.ListTree()->currentIndex();
  const int depth0 = model->toc().depth(static_cast<std::size_t>(top));
  std::vector<std::unique_ptr<QTextDocument>> taken;
  QString firstTitle;
  std::set<int> refused;  // locked entries of the branch whose password was refused here
  for (const int n : nodes) {
    const auto node = static_cast<std::size_t>(n);
    // A branch whose password was just refused is not asked again for each entry inside it.
    bool behindRefusal = false;
    for (int p = model->parentOf(n); p >= 0 && !behindRefusal; p = model->parentOf(p)) behindRefusal = refused.count(p);
    if (behindRefusal) continue;
    const QModelIndex at = model->indexOfNode(n);
    if (!notes.OpenEntry(at)) {
      if (model->entry(n).locked()) refused.insert(n);
      continue;
    }
    const std::shared_ptr<const EntryVisibility> visibility = notes.visibility();
    if (!visibility->textShown(notes.CurrentNoteId(), notes.shownNoteLocked()) || !visibility->titleShown(node))
      continue;
    std::unique_ptr<QTextDocument> doc(notes.TxtEdit()->document()->clone());
    KeepWebLinks(*doc, *notes.TxtEdit());
    const QString title = FromAnsi(model->nodeData(at)->Title);
    if (taken.empty()) firstTitle = title;
    AddHeading(*doc, title, model->toc().depth(node) - depth0);
    taken.push_back(std::move(doc));
  }
  // Back to the note shown before, unless its password would be asked again.
  if (before.isValid() && before != book.ListTree()->currentIndex() && !model->nodeData(before)->locked())
    book.clickEntry(before);
  if (taken.empty()) return 0;
  QPdfWriter writer(path);
  writer.setResolution(300);
  writer.setTitle(firstTitle);
  writer.setCreator("Brenquil");
  std::vector<const QTextDocument*> docs;
  for (const auto& d : taken) docs.push_back(d.get());
  if (!PrintDocuments(docs, writer)) return -1;
  return static_cast<int>(taken.size());
}

}  // namespace brenquil
