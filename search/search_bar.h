#pragma once

// The search bar over the note pane: the field, what the search found or is doing, the
// buttons that step through the hits in the note, and the list of hits that drops down below.
// A widget only; BookSearch drives it.
#include <QColor>
#include <QFrame>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace brenquil {

class SearchResultDelegate;

class SearchBar : public QFrame {
  Q_OBJECT
 public:
  // Floats over `notePane`, at its top right, and follows its size.
  explicit SearchBar(QWidget* notePane);

  QLineEdit* field() const { return field_; }
  QLabel* status() const { return status_; }
  QLabel* notice() const { return notice_; }
  QListView* results() const { return results_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QToolButton* closeButton() const { return close_; }
  SearchResultDelegate* delegate() const { return delegate_; }

  // Colours from the scheme: the frame's main colour.
  void setAccent(const QColor& accent);
  // The dark reading mode: the same hue at dark depths, light text.
  void setDark(bool dark);
  // The list of hits open (when it has rows) or closed.
  void showResults(bool show);
  bool resultsShown() const { return resultsShown_; }
  void setNotice(const QString& text, const QString& details);
  // Places the bar and sizes the list to its rows.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* pane_;
  QLineEdit* field_;
  QLabel* status_;
  QLabel* notice_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* close_;
  QListView* results_;
  SearchResultDelegate* delegate_;
  QColor accent_;
  QColor frameColour_;  // the accent as the frame gave it
  bool dark_ = false;
  bool resultsShown_ = false;
};

}  // namespace brenquil
