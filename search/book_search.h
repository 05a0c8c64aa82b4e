#pragma once

// BookSearch: finding things in the open book. It owns the search bar over the note pane
// (Ctrl+F), the filter above the tree (Ctrl+Shift+F) and the marks of the hits in the note
// (F3, Shift+F3). Its hits come from a HitSource (the book's index, an index built in the
// background, or a scan meanwhile) and are kept by the HitPolicy the tool's search command
// uses too. It chooses entries through the BookSession as a click does and reads the shown note
// from the NoteView.
#include <QColor>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "search/core/hit_policy.h"
#include "search/core/query.h"
#include "search/core/search_types.h"
#include "search/core/text_matcher.h"
#include "search/note_highlights.h"

class QWidget;

namespace brenquil {

class BookSession;
class HitSource;
class NoteView;
class SearchBar;
class SearchResultsModel;
class TreeFilter;
struct ResultRow;

class BookSearch : public QObject {
  Q_OBJECT
 public:
  // The bar floats over `notePane`; the filter sits above the tree in `listPanel`. Its keys
  // are the window's (reading/shortcuts.h).
  BookSearch(QWidget* notePane, QWidget* listPanel, BookSession& book, NoteView& notes);
  ~BookSearch() override;

  SearchBar* bar() const { return bar_; }
  TreeFilter* treeFilter() const { return filter_; }
  SearchResultsModel* results() const { return results_; }
  const NoteHighlights& highlights() const { return highlights_; }
  // Null until the book is open and its search prepared.
  const HitSource* source() const { return source_.get(); }

  // ---- the commands ----
  void openBar();                // Ctrl+F: shows the bar and selects what it holds
  void closeBar();               // Esc: hides it and takes the marks off the note
  void findText(const QString& text);  // the bar opened on `text`, searched at once
  void runQuery();               // searches what the field holds now, without the typing pause
  void choose(int row);          // shows the hit's note, as a click on its entry does
  void stepHit(bool forward);    // F3 / Shift+F3
  void openTreeFilter();         // Ctrl+Shift+F
  // The scheme's main colour.
  void setAccent(const QColor& accent);
  // The dark reading mode: a dark bar and list.
  void setDark(bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void bookOpened();
  void bookClosed();
  void noteShown();
  void pollIndex();
  void prepareSource();
  void startIndexAfterPaint();  // the note view has painted: a book without an index starts one
  void markNote();
  void rerunSoon();  // the answer changed under the list: search again after this event
  void moveSelection(int delta);
  QString snippetOf(const ResultRow& row);

  BookSession& book_;
  NoteView& notes_;
  SearchBar* bar_;
  TreeFilter* filter_;
  SearchResultsModel* results_;
  std::unique_ptr<HitSource> source_;
  std::optional<HitPolicy> policy_;  // with source_, over the open book's outline
  Query query_;
  std::unique_ptr<TextMatcher> snippetMatcher_;
  NoteHighlights highlights_;
  QTimer typingPause_, indexPoll_;
  QColor accent_;
  bool lastAnswerComplete_ = true;
  bool goToFirstHit_ = false;  // the next note shown was chosen from the hits
  int bookGeneration_ = 0;
  bool indexAfterPaint_ = false;  // a book without an index, waiting for its first paint
};

}  // namespace brenquil
