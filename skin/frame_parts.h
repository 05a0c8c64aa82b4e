#pragma once

// The parts of the skinned frame in one table: the four edge panels, the thirteen pictures, the
// twelve resize grips, the title, the logo and the buttons, the two backgrounds of the look, and
// our back and forward buttons.
// The frame is built and laid out from it; moving, resizing, the context menu, the size and
// picture commands and the scheme files all read it. No other place lists the parts.
#include <QRect>
#include <span>
#include <string_view>

#include "skin/core/frame_layout.h"
#include "ui/vcl_controls.h"

namespace brenquil {

class SkinFrame;

enum class PartKind {
  Panel,           // an edge panel holding pictures and grips
  Picture,         // a frame picture, stretched over its place
  Icon,            // the icon picture, drawn at its own size
  Grip,            // a transparent label along the outer edge that resizes the window
  Title,           // the title label, sized to its text
  Logo,            // the maker's logo picture
  LogoButton,      // the button without a caption that lies over the logo
  Button,          // a speed button of the caption bar
  StepButton,      // back or forward through the places read: ours, shown while a book is open
  ListBackground,  // the tree's background: part of the look, not a control of the frame
  TextBackground,  // the note text's background: likewise
};

enum class FrameSide { Top, Bottom, Left, Right };
enum class SizeAxis { None, Width, Height };

// How a part meets the frame layout: which of the layout's inputs its size gives, ...
struct LayoutInputs {
  int FrameInput::*width = nullptr;
  int FrameInput::*height = nullptr;
};
// ... and which of its results move or size it. Coordinates not named keep their values.
struct LayoutResults {
  int FrameLayout::*left = nullptr;
  int FrameLayout::*top = nullptr;
  int FrameLayout::*width = nullptr;
  int FrameLayout::*height = nullptr;
  FramePoint FrameLayout::*place = nullptr;  // left and top together
};

struct FramePart {
  const char* name = nullptr;  // the control's object name; the backgrounds have none
  PartKind kind = PartKind::Picture;
  FrameSide side = FrameSide::Top;  // the panel it lies in; a panel's own side
  TAlign align = TAlign::alNone;
  QRect design = {};  // design place and size within its panel

  // Moving and resizing the window.
  bool moves = false;      // a press moves the window: it acts as the caption
  bool maximises = false;  // a double-click maximises or restores
  Qt::Edges edges = {};    // a grip: the edges a press resizes from
  Qt::CursorShape cursor = Qt::ArrowCursor;  // a grip's cursor while the window is normal
  int glyph = -1;                            // a button: its picture in the image list (a step
                                             // button: in the step glyphs)
  void (SkinFrame::*click)() = nullptr;      // a button: its handler
  const char* tip = nullptr;                 // a button: its tool tip

  // The look. Item names recur as scheme keys and members.
  const char* item = nullptr;        // the menu item that changes its picture ...
  const char* caption = nullptr;     // ... with its caption
  const char* member = nullptr;      // the scheme member that holds its picture
  const char* sizeItem = nullptr;    // the menu item that sets its size, also the size's scheme key ...
  const char* sizeCaption = nullptr; // ... with its caption
  SizeAxis sizeAxis = SizeAxis::None;
  int sizeMinimum = 0;               // the size command ignores smaller values
  const char* separator = nullptr;   // the menu separator that follows its items

  LayoutInputs in = {};
  LayoutResults out = {};
};

// The maximise button's picture while the window is maximised.
inline constexpr int kRestoreGlyph = 1;

// Every part. The order is the menu's: the icon, then each side's pictures and its panel, then
// the backgrounds; the parts without menu items follow.
std::span<const FramePart> FrameParts();

// The part with that name, change-picture item, scheme member or size item (= size key); null
// when there is none.
const FramePart* FramePartNamed(std::string_view name);
const FramePart* FramePartWithItem(std::string_view item);
const FramePart* FramePartWithMember(std::string_view member);
const FramePart* FramePartWithSizeItem(std::string_view sizeItem);

}  // namespace brenquil
