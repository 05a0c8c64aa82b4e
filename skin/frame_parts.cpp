/*
 * Holds every part of the skinned frame in one constant table and finds entries by control name,
 * change-picture item, scheme member or size item. Entries use designated initializers, so a field
 * not named keeps the header's default, such as the Picture kind, the top side and no layout
 * inputs or results. Each design rectangle is left, top, width and height within the part's panel.
 * layoutFrame reads each part's size into the inputs its entry names and writes back only the
 * results it names, and SetGripCursors gives each grip its cursor while the window is normal and
 * the arrow while maximised.
 */
#include "skin/frame_parts.h"

#include <algorithm>
#include <cstring>

#include "skin/skin_frame.h"

namespace brenquil {
namespace {

using K = PartKind;
using S = FrameSide;
using A = TAlign;
using FI = FrameInput;
using FL = FrameLayout;

// Short names for the edges a grip resizes from. Corner grips combine two, as kTop | kLeft for
// LabelTOPL and LabelLT, so one press there moves both edges; gripMouseDown hands these edges to
// the system resize, or to FrameDragger when that fails.
constexpr Qt::Edges kTop = Qt::TopEdge, kBottom = Qt::BottomEdge, kLeft = Qt::LeftEdge, kRight = Qt::RightEdge;

// Places and sizes are the design values; the layout and the look move most of them.
const FramePart kParts[] = {
    {.name = "ImageICO", .kind = K::Icon, .side = S::Top, .design = {16, 4, 33, 33}, .moves = true,
     .maximises = true, .item = "ExeIco", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变图标"),
     .member = "ExeICO", .separator = "LodWC",
     .out = {.width = &FL::iconSize, .height = &FL::iconSize}},

    {.name = "ImageTopL", .side = S::Top, .align = A::alLeft, .design = {0, 0, 137, 49}, .moves = true,
     .item = "ExeTL", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变上侧左图"), .member = "ExeTL",
     .sizeItem = "ExeTLw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置上侧左图宽度"), .sizeAxis = SizeAxis::Width},
    {.name = "ImageTopC", .side = S::Top, .align = A::alClient, .design = {137, 0, 697, 49}, .moves = true,
     .maximises = true, .item = "ExeTC", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变上侧中图"),
     .member = "ExeTC"},
    {.name = "ImageTopR", .side = S::Top, .align = A::alRight, .design = {834, 0, 137, 49}, .moves = true,
     .item = "ExeTR", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变上侧右图"), .member = "ExeTR",
     .sizeItem = "ExeTRw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置上侧右图宽度"), .sizeAxis = SizeAxis::Width},
    // The top must keep room for its buttons.
    {.name = "PanelTop", .kind = K::Panel, .side = S::Top, .align = A::alTop, .design = {0, 0, 971, 49},
     .sizeItem = "ExeTW", .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置上侧整体高度"),
     .sizeAxis = SizeAxis::Height, .sizeMinimum = 21,
     .separator = "MM1", .in = {&FI::panelTopWidth, &FI::panelTopHeight}},

    {.name = "ImageBottomL", .side = S::Bottom, .align = A::alLeft, .design = {0, 0, 137, 41}, .moves = true,
     .item = "ExeBL", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变下侧左图"), .member = "ExeBL",
     .sizeItem = "ExeBLw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置下侧左图宽度"), .sizeAxis = SizeAxis::Width},
    {.name = "ImageBottomC", .side = S::Bottom, .align = A::alClient, .design = {137, 0, 697, 41}, .moves = true,
     .item = "ExeBC", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变下侧中图"), .member = "ExeBC"},
    {.name = "ImageBottomR", .side = S::Bottom, .align = A::alRight, .design = {834, 0, 137, 41}, .moves = true,
     .item = "ExeBR", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变下侧右图"), .member = "ExeBR",
     .sizeItem = "ExeBRw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置下侧右图宽度"), .sizeAxis = SizeAxis::Width},
    {.name = "PanelBottom", .kind = K::Panel, .side = S::Bottom, .align = A::alBottom, .design = {0, 495, 971, 41},
     .sizeItem = "ExeBW", .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置下侧整体高度"),
     .sizeAxis = SizeAxis::Height, .separator = "N6",
     .in = {&FI::panelBottomWidth, &FI::panelBottomHeight}},

    {.name = "ImageLeftT", .side = S::Left, .align = A::alTop, .design = {0, 0, 41, 97}, .moves = true,
     .item = "ExeLT", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变左侧上图"), .member = "ExeLT",
     .sizeItem = "ExeLTw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置左侧上图高度"), .sizeAxis = SizeAxis::Height},
    {.name = "ImageLeftC", .side = S::Left, .align = A::alClient, .design = {0, 97, 41, 255}, .moves = true,
     .item = "ExeLC", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变左侧中图"), .member = "ExeLC"},
    {.name = "ImageLeftB", .side = S::Left, .align = A::alBottom, .design = {0, 352, 41, 94}, .moves = true,
     .item = "ExeLB", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变左侧下图"), .member = "ExeLB",
     .sizeItem = "ExeLBw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置左侧下图高度"), .sizeAxis = SizeAxis::Height},
    {.name = "PanelLeft", .kind = K::Panel, .side = S::Left, .align = A::alLeft, .design = {0, 49, 41, 446},
     .sizeItem = "ExeLW", .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置左侧整体宽度"),
     .sizeAxis = SizeAxis::Width, .separator = "N10",
     .in = {.height = &FI::panelLeftHeight}},

    {.name = "ImageRightT", .side = S::Right, .align = A::alTop, .design = {0, 0, 41, 94}, .moves = true,
     .item = "ExeRT", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变右侧上图"), .member = "ExeRT",
     .sizeItem = "ExeRTw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置右侧上图高度"), .sizeAxis = SizeAxis::Height},
    {.name = "ImageRightC", .side = S::Right, .align = A::alClient, .design = {0, 94, 41, 258}, .moves = true,
     .item = "ExeRC", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变右侧中图"), .member = "ExeRC"},
    {.name = "ImageRightB", .side = S::Right, .align = A::alBottom, .design = {0, 352, 41, 94}, .moves = true,
     .item = "ExeRB", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变右侧下图"), .member = "ExeRB",
     .sizeItem = "ExeRBw",
     .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置右侧下图高度"), .sizeAxis = SizeAxis::Height},
    {.name = "PanelRight", .kind = K::Panel, .side = S::Right, .align = A::alRight, .design = {930, 49, 41, 446},
     .sizeItem = "ExeRW", .sizeCaption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "设置右侧整体宽度"),
     .sizeAxis = SizeAxis::Width, .separator = "N5",
     .in = {&FI::panelRightWidth, &FI::panelRightHeight}},

    {.kind = K::ListBackground, .item = "ExeLisBJ", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变列表背景图"),
     .member = "ExeLisBJ"},
    {.kind = K::TextBackground, .item = "ExeTxtBJ", .caption = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "改变正文背景图"),
     .member = "ExeTxtBJ",
     .separator = "N3"},

    // Grips: 5 pixels thick, the corner pieces along the top and bottom 50 long.
    {.name = "LabelTOPC", .kind = K::Grip, .side = S::Top, .design = {50, 0, 267, 5}, .edges = kTop,
     .cursor = Qt::SizeVerCursor, .in = {.height = &FI::labelTOPCHeight}, .out = {.width = &FL::labelTOPCWidth}},
    {.name = "LabelTOPL", .kind = K::Grip, .side = S::Top, .design = {0, 0, 50, 5}, .edges = kTop | kLeft,
     .cursor = Qt::SizeFDiagCursor, .in = {.width = &FI::labelTOPLWidth}},
    {.name = "LabelTOPR", .kind = K::Grip, .side = S::Top, .design = {704, 0, 50, 5}, .edges = kTop | kRight,
     .cursor = Qt::SizeBDiagCursor, .out = {.left = &FL::labelTOPRLeft}},
    {.name = "LabelLT", .kind = K::Grip, .side = S::Top, .design = {0, 5, 5, 100}, .edges = kTop | kLeft,
     .cursor = Qt::SizeFDiagCursor, .out = {.height = &FL::labelLTHeight}},
    {.name = "LabelRT", .kind = K::Grip, .side = S::Top, .design = {816, 5, 5, 100}, .edges = kTop | kRight,
     .cursor = Qt::SizeBDiagCursor, .in = {.width = &FI::labelRTWidth},
     .out = {.left = &FL::labelRTLeft, .height = &FL::labelRTHeight}},
    {.name = "LabelBottomL", .kind = K::Grip, .side = S::Bottom, .design = {0, 32, 50, 5}, .edges = kBottom | kLeft,
     .cursor = Qt::SizeBDiagCursor, .in = {&FI::labelBottomLWidth, &FI::labelBottomLHeight},
     .out = {.top = &FL::bottomGripTop}},
    {.name = "LabelBottomR", .kind = K::Grip, .side = S::Bottom, .design = {560, 32, 50, 5},
     .edges = kBottom | kRight, .cursor = Qt::SizeFDiagCursor,
     .out = {.left = &FL::labelBottomRLeft, .top = &FL::bottomGripTop}},
    {.name = "LabelBottomC", .kind = K::Grip, .side = S::Bottom, .design = {50, 40, 267, 5}, .edges = kBottom,
     .cursor = Qt::SizeVerCursor, .out = {.top = &FL::bottomGripTop, .width = &FL::labelBottomCWidth}},
    {.name = "LabelLB", .kind = K::Grip, .side = S::Bottom, .design = {0, 0, 5, 100}, .edges = kBottom | kLeft,
     .cursor = Qt::SizeBDiagCursor, .in = {.width = &FI::labelLBWidth}, .out = {.height = &FL::labelLBHeight}},
    {.name = "LabelRB", .kind = K::Grip, .side = S::Bottom, .design = {500, 0, 5, 100}, .edges = kBottom | kRight,
     .cursor = Qt::SizeFDiagCursor, .out = {.left = &FL::labelRBLeft, .height = &FL::labelRBHeight}},
    {.name = "LabelL", .kind = K::Grip, .side = S::Left, .design = {0, 0, 5, 100}, .edges = kLeft,
     .cursor = Qt::SizeHorCursor, .out = {.height = &FL::labelLHeight}},
    {.name = "LabelR", .kind = K::Grip, .side = S::Right, .design = {0, 0, 5, 100}, .edges = kRight,
     .cursor = Qt::SizeHorCursor, .in = {.width = &FI::labelRWidth},
     .out = {.left = &FL::labelRLeft, .height = &FL::labelRHeight}},

    {.name = "LabelTiT", .kind = K::Title, .side = S::Top, .design = {66, 8, 0, 16}, .moves = true, .maximises = true,
     .in = {&FI::titleWidth, &FI::titleHeight}, .out = {.place = &FL::title}},
    {.name = "ImageBrenquilBook", .kind = K::Logo, .side = S::Top, .design = {409, 5, 150, 16}, .moves = true,
     .in = {&FI::logoWidth, &FI::logoHeight}, .out = {.place = &FL::logo}},
    {.name = "BrenquilBook", .kind = K::LogoButton, .side = S::Top, .design = {400, 5, 151, 17},
     .click = &SkinFrame::BrenquilBookClick, .out = {.place = &FL::logoButton}},
    {.name = "SpeedButtonMin", .kind = K::Button, .side = S::Top, .design = {904, 4, 19, 19}, .glyph = 0,
     .click = &SkinFrame::SpeedButtonMinClick, .out = {.left = &FL::buttonMinLeft}},
    {.name = "SpeedButtonMax", .kind = K::Button, .side = S::Top, .design = {924, 4, 19, 19}, .glyph = 3,
     .click = &SkinFrame::SpeedButtonMaxClick, .out = {.left = &FL::buttonMaxLeft}},
    {.name = "SpeedButtonClose", .kind = K::Button, .side = S::Top, .design = {943, 4, 19, 19}, .glyph = 2,
     .click = &SkinFrame::SpeedButtonCloseClick, .out = {.left = &FL::buttonCloseLeft}},

    {.name = "SpeedButtonBack", .kind = K::StepButton, .side = S::Top, .design = {65, 15, 19, 19}, .glyph = 0,
     .click = &SkinFrame::SpeedButtonBackClick, .tip = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "后退 (Alt+←)"),
     .in = {&FI::stepButtonWidth, &FI::stepButtonHeight}, .out = {.place = &FL::back}},
    {.name = "SpeedButtonForward", .kind = K::StepButton, .side = S::Top, .design = {86, 15, 19, 19}, .glyph = 1,
     .click = &SkinFrame::SpeedButtonForwardClick, .tip = QT_TRANSLATE_NOOP("brenquil::SkinFrame", "前进 (Alt+→)"),
     .in = {&FI::stepButtonWidth, &FI::stepButtonHeight}, .out = {.place = &FL::forward}},
};

// Scans kParts front to back and returns the first entry whose chosen string field is set and
// equal in content to value, or null when none is. field points at one of FramePart's const char*
// members, so one function serves every lookup. The null test must come first, because the
// comparison builds a string_view from the pointer, which a null pointer does not allow; entries
// without that field are skipped, and a value given twice resolves to the earlier entry.
const FramePart* Find(const char* FramePart::*field, std::string_view value) {
  const auto* it = std::find_if(std::begin(kParts), std::end(kParts),
                                [&](const FramePart& p) { return p.*field && value == p.*field; });
  return it == std::end(kParts) ? nullptr : it;
}

}  // namespace

// The view covers the whole table in declared order, and the table has static storage, so spans
// and pointers taken from it stay valid for the program's life. layoutFrame walks it twice,
// reading then writing, and a later entry overwrites an input an earlier one gave: both step
// buttons give stepButtonWidth, so the forward button's width is the one the layout sees.
std::span<const FramePart> FrameParts() { return kParts; }

// Matches the control's object name, such as "SpeedButtonMax". The two background entries have no
// name, so only their item or member finds them.
const FramePart* FramePartNamed(std::string_view name) { return Find(&FramePart::name, name); }
// Matches the change-picture menu item, so "ExeBC" gives ImageBottomC. Panels, grips, the title,
// the logo and the buttons have no item, so no item name reaches them; ExeLisBJClick returns
// without acting when this gives null.
const FramePart* FramePartWithItem(std::string_view item) { return Find(&FramePart::item, item); }
// The icon's item and member differ only in case, "ExeIco" against "ExeICO", and the comparison is
// exact, so each lookup finds the icon only under its own spelling.
const FramePart* FramePartWithMember(std::string_view member) { return Find(&FramePart::member, member); }
// ExeTWClick uses this and ignores values below the part's sizeMinimum. Only PanelTop sets one,
// 21, so "ExeTW" with 20 is ignored and 21 applied; every other size part keeps the default 0, so
// any non-negative value passes.
const FramePart* FramePartWithSizeItem(std::string_view sizeItem) { return Find(&FramePart::sizeItem, sizeItem); }

}  // namespace brenquil
