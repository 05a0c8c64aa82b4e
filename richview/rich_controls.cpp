/*
 * Recognises the two embedded control classes by qobject_cast, and sizes their text objects
 * through the handler's callback.
 */
#include "richview/rich_controls.h"

namespace brenquil {

QString ControlClassName(const QWidget* control) {
  if (const auto* b = qobject_cast<const TButton*>(control)) return b->className();
  if (const auto* c = qobject_cast<const TCheckBox*>(control)) return c->className();
  return {};
}

int ControlItemNo(const QWidget* control) {
  if (const auto* b = qobject_cast<const TButton*>(control)) return b->itemNo();
  if (const auto* c = qobject_cast<const TCheckBox*>(control)) return c->itemNo();
  return -1;
}

QSizeF ControlObjectHandler::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  // A format without the item property gives toInt() 0, so the callback is then asked for item 0.
  return QSizeF(sizeOf_(format.property(kControlItemProperty).toInt()));
}

void ControlObjectHandler::drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) {}

}  // namespace brenquil
