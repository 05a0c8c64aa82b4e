#pragma once

// The list of hits under the search field: each row the entry's title, its place in the tree
// and a snippet with the matches marked. Snippets are made when a row is first painted, so a
// search with thousands of hits makes only the dozen the list shows.
#include <QAbstractListModel>
#include <QColor>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenquil {

struct ResultRow {
  std::string noteId;
  int node = -1;        // the entry in the table of contents (display order)
  QString title;
  QString path;         // the titles above the entry, "A / B"
  mutable std::optional<QString> snippet;  // made on first paint
};

class SearchResultsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The snippet of a row: its text with the matches between kMarkStart and kMarkEnd.
  using MakeSnippet = std::function<QString(const ResultRow&)>;
  static constexpr QChar kMarkStart = QChar(0x0001);
  static constexpr QChar kMarkEnd = QChar(0x0002);
  enum Role { TitleRole = Qt::UserRole + 1, PathRole, SnippetRole };

  explicit SearchResultsModel(QObject* parent, MakeSnippet makeSnippet);

  void setRows(std::vector<ResultRow> rows);
  const ResultRow* row(int r) const;
  int snippetsMade() const { return snippetsMade_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  MakeSnippet makeSnippet_;
  std::vector<ResultRow> rows_;
  mutable int snippetsMade_ = 0;
};

// Paints a row in three lines: the title, the path in a quieter colour, the snippet with its
// matches on the accent's tint.
class SearchResultDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit SearchResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  void setAccent(const QColor& accent) { accent_ = accent; }
  // Light text on a dark list, for the dark reading mode.
  void setDark(bool dark) { dark_ = dark; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The snippet as a row `room` pixels wide shows it: when its first match would not fit with
  // a little of what follows it, the text before the match is cut to what fits, behind an
  // ellipsis, so the match shows with context on both sides. Marks are kept.
  static QString FitSnippet(const QString& snippet, const QFontMetrics& metrics, int room);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QColor accent_ = QColor(0x4a, 0x6f, 0xa5);
  bool dark_ = false;
};

}  // namespace brenquil
