/*
 * Holds the zoom and the dark mode and writes both into the options of the two note views, so
 * every note shown later takes them. An event filter on the whole application turns Ctrl+wheel
 * over either view's viewport into zoom steps. Zoom steps follow the fixed kZoomSteps list, and a
 * direct setZoom is only clamped. Switching dark mode installs a colour mapper in the views'
 * options and emits darkChanged.
 */
#include "reading/view_look.h"

#include <QApplication>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "book/note_view.h"
#include "reading/core/dark_colours.h"
#include "richview/rich_view_edit.h"
#include "ui/handler_guard.h"

namespace brenquil {

namespace {
// The zoom steps, as readers know them from browsers.
constexpr int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// Converts between QColor and the Qt-free Rgb used by the dark colour functions. Alpha is dropped
// in both directions.
QColor ToQ(Rgb c) { return QColor(c.r, c.g, c.b); }
Rgb FromQ(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
}
}  // namespace

// Installing on qApp passes every object's events through eventFilter. The destructor must remove
// the filter, or it would be called on a destroyed object.
ViewLook::ViewLook(NoteView& notes) : notes_(notes) {
  // Ctrl+wheel over either note view zooms instead of scrolling it.
  qApp->installEventFilter(this);
}

ViewLook::~ViewLook() { qApp->removeEventFilter(this); }

// Example: 400 becomes 300 and 20 becomes 50. The check skips a view whose zoom already matches,
// so it is not set again with the same options.
void ViewLook::setZoom(int percent) {
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  // The views keep their options for every note shown later.
  for (RichViewEdit* view : {notes_.TxtEdit(), notes_.TxtEditBLT()}) {
    ViewOptions options = view->GetViewOptions();
    if (options.zoom == zoom_ / 100.0) continue;
    options.zoom = zoom_ / 100.0;
    view->SetViewOptions(options);
  }
}

// Moves to the nearest step beyond the current zoom. At 100, +1 gives 110. A zoom of 105 set
// directly gives 110 up and 100 down. At 300 going up, or at 50 going down, no step qualifies and
// the zoom stays where it is.
void ViewLook::zoomStep(int direction) {
  if (direction == 0) {
    setZoom(100);
    return;
  }
  int next = zoom_;
  if (direction > 0) {
    for (const int step : kZoomSteps)
      if (step > zoom_) { next = step; break; }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
      if (*it < zoom_) { next = *it; break; }
  }
  setZoom(next);
}

// The early return means repeated calls with the same state neither rebuild the options nor emit
// darkChanged.
void ViewLook::setDark(bool on) {
  if (on == dark_) return;
  dark_ = on;
  for (RichViewEdit* view : {notes_.TxtEdit(), notes_.TxtEditBLT()}) {
    ViewOptions options = view->GetViewOptions();
    if (on) {
      // Text colours and background colours go through different dark mappings. Setting the mapper
      // to nullptr turns the mapping off.
      options.colour = [](const QColor& c, ViewOptions::ColourUse use) {
        const Rgb mapped = use == ViewOptions::ColourUse::Text ? DarkTextColour(FromQ(c)) : DarkBackgroundColour(FromQ(c));
        return ToQ(mapped);
      };
    } else {
      options.colour = nullptr;
    }
    view->SetViewOptions(options);
  }
  emit darkChanged(on);
}

// Only Ctrl+wheel on the two viewports is taken, and all other events pass through. Returning true
// swallows the wheel so the view does not scroll. A purely horizontal wheel (y delta 0) is still
// swallowed but does not zoom.
bool ViewLook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
  if (watched != notes_.TxtEdit()->viewport() && watched != notes_.TxtEditBLT()->viewport()) return false;
  const int delta = wheel->angleDelta().y();
  if (delta != 0) RunGuarded([this, delta] { zoomStep(delta > 0 ? 1 : -1); });
  return true;
}

}  // namespace brenquil
