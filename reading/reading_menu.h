#pragma once

// The reading commands where the hand looks for them: a right click in the note or in the
// outline opens a menu of them (copy, find the selection, bookmark, export, zoom, dark mode,
// back and forward). The frame's own menu is the window's and is left as it is.
#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QTextEdit;
class QTreeView;
class QWidget;

namespace brenquil {

class BookSession;
class NoteExport;
class NoteHistory;
class NoteView;
class ReadingPlace;
class ViewLook;

class ReadingMenu : public QObject {
  Q_OBJECT
 public:
  // `findText` searches the book for a text (the window's search).
  using FindText = std::function<void(const QString&)>;
  // The parts whose commands the menu offers.
  struct Parts {
    NoteHistory& history;
    ViewLook& look;
    ReadingPlace& place;
    NoteExport& paper;
  };
  ReadingMenu(QWidget* window, NoteView& notes, BookSession& book, FindText findText, Parts parts);

  QMenu* menu() const { return menu_; }
  // Opens the menu at `global`, its items enabled where they can act now.
  void popup(const QPoint& global);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  QTextEdit* note_;
  QTreeView* outline_;
  FindText findText_;
  Parts parts_;
  QMenu* menu_;
  QAction* copy_;
  QAction* find_;
  QAction* bookmark_;
  QAction* exportNote_;
  QAction* exportBranch_;
  QAction* zoomIn_;
  QAction* zoomOut_;
  QAction* zoomReset_;
  QAction* dark_;
  QAction* back_;
  QAction* forward_;
};

}  // namespace brenquil
