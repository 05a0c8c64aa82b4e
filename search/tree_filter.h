#pragma once

// The filter over the table of contents: a field above the tree (Ctrl+Shift+F, or typing in
// the tree) that narrows the tree to the entries whose titles match, with their ancestors.
// What may match is what EntryVisibility shows: titles inside a locked branch whose password
// was not given in this run stay out, and the filter opens no branch that needs a password.
// Clearing the filter gives the tree back as it was.
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace brenquil {

class BookSession;
class NoteView;

class TreeFilter : public QObject {
  Q_OBJECT
 public:
  TreeFilter(QWidget* listPanel, BookSession& book, const NoteView& notes);

  QLineEdit* field() const { return field_; }
  bool active() const { return !hidden_.empty() || !expanded_.empty(); }
  // Shows the field and focuses it: with `text` typed into it, or else with its text selected.
  void open(const QString& text = {});
  // Clears the filter, hides the field and gives the tree back.
  void close();
  // Filters at once instead of after the typing pause.
  void applyNow();
  // The book changed: forgets the titles and every change made to the old tree.
  void reset();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restoreTree();
  void chooseFirstMatch();

  QWidget* listPanel_;
  BookSession& book_;
  const NoteView& notes_;
  QLineEdit* field_;
  QTimer pause_;
  std::vector<std::string> titles_;             // UTF-8, made at the first filter of a book
  std::vector<QPersistentModelIndex> hidden_;    // rows the filter hid
  std::vector<QPersistentModelIndex> expanded_;  // branches the filter opened
  std::vector<int> matches_;                     // nodes whose titles match
};

}  // namespace brenquil
