#pragma once

// ViewLook: how the note views show a note, whichever note it is: the zoom (Ctrl+Plus,
// Ctrl+Minus, Ctrl+0, Ctrl+wheel over a note) and the dark reading mode (Ctrl+Shift+D). Both are
// kept in the views' options, so every note shown later takes them. Its keys are registered by
// the window from reading/shortcuts.h.
#include <QObject>

namespace brenquil {

class NoteView;

class ViewLook : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinZoom = 50, kMaxZoom = 300;

  explicit ViewLook(NoteView& notes);
  ~ViewLook() override;

  int zoom() const { return zoom_; }
  // Sets the zoom of the note and the pop-up note, clamped to 50–300 %.
  void setZoom(int percent);
  void zoomStep(int direction);  // +1, -1, 0 back to 100 %

  bool dark() const { return dark_; }
  void setDark(bool on);

 signals:
  // The dark mode was switched: the window changes its frame, the reading place is saved.
  void darkChanged(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  NoteView& notes_;
  int zoom_ = 100;
  bool dark_ = false;
};

}  // namespace brenquil
