#pragma once

// The window's notice line: a short line at the foot of the note pane that goes by itself,
// saying why nothing happened where a modal message would be too much. It stays while the
// pointer is on it, and its text can be copied (an address no program opens).
#include <QLabel>
#include <QTimer>

namespace brenquil {

class NoticeLine : public QLabel {
  Q_OBJECT
 public:
  explicit NoticeLine(QWidget* notePane);

  // Shows `text` over the foot of the pane for a few seconds.
  void say(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void place();

  QWidget* pane_;
  QTimer timer_;
};

}  // namespace brenquil
