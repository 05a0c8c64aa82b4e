/*
 * Serves the rows of the hit list and paints them. The model holds ResultRow values, answers
 * title, path and a tool tip from them, and makes a row's snippet through its callback the first
 * time SnippetRole is asked, caching it in the row and counting it. The delegate gives each row
 * three text lines of height and paints the selection, the bold title, the path, and the snippet
 * after FitSnippet trims its start, split at the kMarkStart and kMarkEnd characters into plain and
 * tinted pieces.
 */
#include "search/search_results.h"

#include <QApplication>
#include <QPainter>

namespace brenquil {

namespace {
constexpr int kPad = 6;
constexpr qsizetype kContextAfter = 12;  // characters after a match that must show with it

// The colour of matched text's background: the accent, light enough for dark text on it, or
// dark enough for light text in the dark mode.
QColor MarkColour(const QColor& accent, bool dark) {
  QColor c = accent.toHsl();
  // A grey accent, whose hue is -1, takes hue 45; saturation is raised by 40 up to 255, and
  // lightness is fixed at 205, or 95 in the dark mode.
  return QColor::fromHsl(c.hslHue() < 0 ? 45 : c.hslHue(), std::min(255, c.hslSaturation() + 40), dark ? 95 : 205);
}
}  // namespace

SearchResultsModel::SearchResultsModel(QObject* parent, MakeSnippet makeSnippet)
    : QAbstractListModel(parent), makeSnippet_(std::move(makeSnippet)) {}

void SearchResultsModel::setRows(std::vector<ResultRow> rows) {
  // A reset tells the attached views that every row and index is new.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

const ResultRow* SearchResultsModel::row(int r) const {
  // A row outside the list gives null, and data then returns an empty value.
  return r >= 0 && r < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(r)] : nullptr;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
  // Only the invisible root has rows; the list has no tree below it.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
  const ResultRow* r = row(index.row());
  if (!r) return {};
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return r->title;
    case PathRole: return r->path;
    case Qt::ToolTipRole: return r->path.isEmpty() ? r->title : r->path + " / " + r->title;
    case SnippetRole:
      // data is const, so the cached snippet and the counter are mutable; without a callback an
      // empty snippet is cached and still counted.
      if (!r->snippet) {
        r->snippet = makeSnippet_ ? makeSnippet_(*r) : QString();
        ++snippetsMade_;
      }
      return *r->snippet;
    default: return {};
  }
}

QString SearchResultDelegate::FitSnippet(const QString& snippet, const QFontMetrics& metrics, int room) {
  // Only the first match steers the cut; later marks pass through as they are.
  const qsizetype markAt = snippet.indexOf(SearchResultsModel::kMarkStart);
  if (markAt < 0) return snippet;
  qsizetype markEnd = snippet.indexOf(SearchResultsModel::kMarkEnd, markAt);
  // A mark that is never closed runs to the end of the snippet.
  if (markEnd < 0) markEnd = snippet.size();
  const auto plain = [](QString text) {
    text.remove(SearchResultsModel::kMarkStart);
    text.remove(SearchResultsModel::kMarkEnd);
    return text;
  };
  const QString before = snippet.left(markAt);  // no marks before the first
  const QString match = plain(snippet.mid(markAt, markEnd - markAt));
  // Only kContextAfter plain characters after the match are measured; the painter elides anything
  // further.
  const QString after = plain(snippet.mid(markEnd)).left(kContextAfter);
  // When the text before, the match and that context fit, the snippet is returned untouched.
  if (metrics.horizontalAdvance(before + match + after) <= room) return snippet;
  const QString ellipsis(QChar(0x2026));
  // What is left for the text before the match once the ellipsis, match and context are placed;
  // when negative, none of it is kept.
  const int left = room - metrics.horizontalAdvance(ellipsis + match + after);
  qsizetype keep = 0;
  while (keep < before.size() && metrics.horizontalAdvance(before.right(keep + 1)) <= left) ++keep;
  // A tail starting on a low surrogate would split a pair, so that unit is dropped too.
  if (keep > 0 && keep < before.size() && before[before.size() - keep].isLowSurrogate()) --keep;
  // The cut is taken from the marked snippet, so the marks from the first match on are kept.
  return ellipsis + snippet.mid(markAt - keep);
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QFontMetrics fm(option.font);
  // Three lines, padding above and below, and 2 pixels; the width follows the view.
  return {option.rect.width(), 3 * fm.height() + 2 * kPad + 2};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const QColor tint = [&] {
    QColor c = accent_.toHsl();
    // The selected row's tint keeps the accent's hue and saturation at lightness 228, or 62 in the
    // dark mode; a grey accent takes hue 0.
    return QColor::fromHsl(c.hslHue() < 0 ? 0 : c.hslHue(), c.hslSaturation(), dark_ ? 62 : 228);
  }();
  if (selected) painter->fillRect(option.rect, tint);
  painter->setPen(accent_.darker(115));
  // A 3-pixel accent bar marks the selected row's left edge.
  if (selected) painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()), accent_);
  painter->setPen(dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 30));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

  // The extra 4 pixels on the left clear the selection bar.
  const QRect area = option.rect.adjusted(kPad + 4, kPad, -kPad, -kPad);
  QFont titleFont = option.font;
  titleFont.setBold(true);
  // The plain font's line height spaces all three lines; the bold title is elided with its own
  // metrics.
  const QFontMetrics fm(option.font);
  const int line = fm.height();

  painter->setFont(titleFont);
  painter->setPen(dark_ ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x20, 0x20, 0x20));
  const QString title = index.data(SearchResultsModel::TitleRole).toString();
  painter->drawText(QRect(area.left(), area.top(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, area.width()));

  painter->setFont(option.font);
  painter->setPen(dark_ ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x6a, 0x6a, 0x6a));
  const QString path = index.data(SearchResultsModel::PathRole).toString();
  painter->drawText(QRect(area.left(), area.top() + line, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(path.isEmpty() ? tr("（顶层）") : path, Qt::ElideMiddle, area.width()));

  // The snippet, piece by piece: marked pieces on the accent's tint, cut at the row's end.
  const QString snippet = FitSnippet(index.data(SearchResultsModel::SnippetRole).toString(), fm, area.width());
  int x = area.left();
  const int y = area.top() + 2 * line;
  bool marked = false;
  QString piece;
  // Draws the collected piece at x and moves x past it; a piece that passes the right edge is
  // elided, and once x reaches the edge later pieces are dropped.
  const auto flush = [&] {
    if (piece.isEmpty() || x >= area.right()) return;
    const int room = area.right() - x;
    const QString shown = fm.horizontalAdvance(piece) > room ? fm.elidedText(piece, Qt::ElideRight, room) : piece;
    const int w = fm.horizontalAdvance(shown);
    // The mark colour covers exactly the drawn width of the piece.
    if (marked) painter->fillRect(QRect(x, y + 1, w, line - 2), MarkColour(accent_, dark_));
    painter->setPen(dark_ ? QColor(0xd8, 0xd8, 0xd8) : QColor(0x30, 0x30, 0x30));
    painter->drawText(QRect(x, y, w + 1, line), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += w;
    piece.clear();
  };
  for (const QChar c : snippet) {
    if (c == SearchResultsModel::kMarkStart || c == SearchResultsModel::kMarkEnd) {
      flush();
      // A start mark makes the following text tinted; an end mark makes it plain again.
      marked = c == SearchResultsModel::kMarkStart;
    } else {
      piece += c;
    }
  }
  // Draws whatever follows the last mark.
  flush();
  painter->restore();
}

}  // namespace brenquil
