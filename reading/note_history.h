#pragma once

// Back and forward across the places a reader has been: every note shown (by a click, a key, a
// link, a search) and every place a link moved to within a note, each with its scroll position.
// Going back shows the note as a click does and puts the view where it was. A password refused
// is no step: nothing was shown. Besides Alt+Left and Alt+Right (registered by the window), the
// mouse's side buttons go back and forward wherever the pointer is in the window.
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace brenquil {

class BookSession;
class NoteView;

class NoteHistory : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t kMostPlaces = 200;

  struct Place {
    int node = -1;        // the entry, in display order
    std::string noteId;
    int scroll = 0;       // the note view's vertical scroll position when it was left
  };

  // The side buttons act in `window`.
  NoteHistory(QWidget* window, BookSession& book, NoteView& notes);
  ~NoteHistory() override;

  bool canGoBack() const { return at_ > 0; }
  bool canGoForward() const { return at_ + 1 < places_.size(); }
  // True when the place was shown again (its note's password, if any, given).
  bool back();
  bool forward();
  const std::vector<Place>& places() const { return places_; }
  std::size_t at() const { return at_; }
  // A new book: the old places mean nothing there.
  void clear();

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool go(std::size_t to);
  // Places belong to the book they were in: another book's are forgotten first.
  void sameBook();
  void leaving();
  void noteShown();
  void locationReached();
  void push(Place place);
  int scroll() const;
  int currentNode() const;

  QWidget* window_;
  BookSession& book_;
  NoteView& notes_;
  std::vector<Place> places_;
  std::size_t at_ = 0;
  std::uint64_t bookSerial_ = 0;  // the book the places are in
  bool navigating_ = false;
  bool viewHoldsPlace_ = false;  // the note view shows places_[at_] (not emptied by a refusal)
  bool justPushed_ = false;      // a note was shown in this turn of the event loop
};

}  // namespace brenquil
