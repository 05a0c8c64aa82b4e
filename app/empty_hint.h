#pragma once

// The window without a book shows how to open one: a card in the middle of the note pane,
// coloured after the frame.
#include <QColor>
#include <QLabel>

namespace brenquil {

class EmptyHint : public QLabel {
  Q_OBJECT
 public:
  // Sits in the middle of `notePane` and follows its size; hidden until shown.
  explicit EmptyHint(QWidget* notePane);

  void showHint(bool show);
  // The frame's colour.
  void setAccent(const QColor& accent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QWidget* pane_;
};

}  // namespace brenquil
