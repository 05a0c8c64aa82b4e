#pragma once

// The controls a note can embed, and the text-object handler that reserves their room in the
// text so they move with it.
#include <QCheckBox>
#include <QPushButton>
#include <QTextObjectInterface>

#include <functional>

namespace brenquil {

// An embedded push button. className() is what links compare, so it stays the same whatever
// the C++ class is called.
class TButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "TButton";
  using QPushButton::QPushButton;
  QString className() const { return QString::fromLatin1(kClassName); }
  int itemNo() const { return itemNo_; }
  void setItemNo(int n) { itemNo_ = n; }

 private:
  int itemNo_ = -1;
};

// An embedded check box; the reader tests className() == "TCheckBox".
class TCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "TCheckBox";
  using QCheckBox::QCheckBox;
  QString className() const { return QString::fromLatin1(kClassName); }
  int itemNo() const { return itemNo_; }
  void setItemNo(int n) { itemNo_ = n; }

 private:
  int itemNo_ = -1;
};

// The class name of an embedded control ("TButton", "TCheckBox"), or "" for other widgets.
QString ControlClassName(const QWidget* control);
// The item number of an embedded control, or -1.
int ControlItemNo(const QWidget* control);

// Text objects of this type stand for an embedded control; their format carries the item number.
inline constexpr int kControlObjectType = QTextFormat::UserObject + 1;
inline constexpr int kControlItemProperty = QTextFormat::UserProperty + 1;
// The item number of a jump's text run, so that a copy of the document (printing, export) can
// find the run's tag.
inline constexpr int kJumpItemProperty = QTextFormat::UserProperty + 2;

// Reserves each control's size in the line; draws nothing, the widget itself sits on top.
class ControlObjectHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  using SizeOf = std::function<QSize(int itemNo)>;
  ControlObjectHandler(SizeOf sizeOf, QObject* parent) : QObject(parent), sizeOf_(std::move(sizeOf)) {}
  QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                  const QTextFormat& format) override;

 private:
  SizeOf sizeOf_;
};

}  // namespace brenquil
