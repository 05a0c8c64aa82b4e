#pragma once

// SkinFrame: the window's frameless frame and its look. It owns the frame's controls (built from
// the FramePart table), the context menu PopupMenuExeBookB with the look's commands, its own
// archive component for scheme files, and the scheme's text-background bytes. It moves,
// resizes, maximises and lays out the window it frames, and asks that window, through
// SkinWindow, only for what lies outside the frame. For the dark reading mode it shows a
// built-in dark frame over the scheme and gives the scheme back when dark goes off.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QPalette>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "ui/services.h"
#include "ui/vcl_controls.h"

class QMenu;

namespace brenquil {

class FrameDragger;
struct FramePart;

// What the frame asks of the window it frames.
class SkinWindow {
 public:
  virtual ~SkinWindow() = default;
  virtual QString applicationTitle() const = 0;  // the caption of the look's input boxes
  // The backgrounds of the look, outside the frame; a null picture removes one.
  virtual void setListBackground(const QImage& picture) = 0;
  virtual void setTextBackground(const QImage& picture) = 0;
  virtual void BrenquilBookClick() = 0;  // the button over the logo
};

class SkinFrame : public QObject {
  Q_OBJECT

 public:
  // Builds the frame on `window`, with the look the window has before any scheme: the design
  // sizes and no pictures but the logo and the buttons' glyphs. Schemes are read from and saved
  // into `schemeFolder`. `stepGlyphs` are the back and forward buttons' pictures.
  SkinFrame(QWidget* window, SkinWindow& host, const Services& services, const QString& schemeFolder,
            const std::array<QPixmap, 15>& imageList, const QPixmap& logo, const std::array<QPixmap, 2>& stepGlyphs);
  ~SkinFrame() override;

  // The frame's controls by their names in the window layout; null for another name.
  QWidget* part(std::string_view name) const;
  TImage* picture(std::string_view name) const;
  // The context menu, its items by name, and the window's own items after the look's.
  QMenu* PopupMenuExeBookB() const { return menu_; }
  TMenuItem* menuItem(std::string_view name) const;
  TMenuItem* addMenuItem(const char* name, const QString& caption);
  void setTitle(const QString& text);  // the title label
  bool maximised() const;              // the frame's own maximised flag

  // The scheme archive, closed between operations, and the JPEG bytes of the scheme's text
  // background (empty when the scheme has none).
  const TArchiver& CKuFNTem() const { return CKuFNTem_; }
  const TMemoryStream& TextBackgroundStream() const { return textBackground_; }

  // ---- the frame: moving, resizing, the buttons, the layout ----
  void SpeedButtonCloseClick();
  void SpeedButtonMinClick();
  void SpeedButtonMaxClick();
  void BrenquilBookClick();
  void SpeedButtonBackClick() { emit backClicked(); }
  void SpeedButtonForwardClick() { emit forwardClicked(); }
  void ImageTopCMouseDown(const TMouseDown& press);
  void gripMouseDown(const TMouseDown& press, Qt::Edges edges);
  void SetGripCursors(bool on);
  // Limits a requested window size to the work area and lays the frame out again.
  void FormCanResize(int& newWidth, int& newHeight);
  void layoutFrame();

  // ---- the look: pictures, sizes, backgrounds ----
  void changeFramePicture(const FramePart& part);  // ExeIcoClick, ExeTLClick, ... ExeRBClick
  void ExeTWClick(QObject* sender);
  void ExeLisBJClick(QObject* sender);
  void ClAllTuClick();
  void PopupMenuExeBookBPopup();
  // The default scheme's frame pictures and sizes, compiled into the program.
  void applyBuiltInLook();
  // The look's main colour, for controls that should sit well in it: the average of the title
  // bar's picture; a quiet blue without one.
  QColor accentColour() const;

  // ---- the dark reading mode ----
  // On: the frame shows the built-in dark look (pictures, sizes, a light title, light glyphs)
  // over the scheme it had. Off: exactly that scheme comes back. While dark, a scheme that is
  // loaded (and clear-all) changes the scheme beneath, and the dark frame stays; the picture and
  // size commands change both, so the reader sees what they chose; saving saves the scheme
  // beneath. The book's own icon stays on the dark frame. Dialogs opened while dark (password,
  // messages, files) are dark too.
  void setDark(bool on);
  bool dark() const { return beneath_.has_value(); }

  // ---- back and forward ----
  // The two buttons are shown while a book is open, each enabled while there is a place to go.
  void showStepButtons(bool shown);
  void enableStepButtons(bool canGoBack, bool canGoForward);

  // ---- scheme files ----
  void LoadInterfaceScheme(const QString& path, TStream* source);
  // A book's own look, from a stream holding its scheme archive, shown over the window's own
  // look; null for a book without one, which gets the window's own look back. The window's own
  // look is what it showed before the first book's scheme: the built-in look, the default
  // scheme, or what the reader chose since (a scheme file, a picture, a size).
  void showBookScheme(TStream* scheme);
  void ExeSaveFNClick();
  void ExeOpenFNClick();

 signals:
  // The title bar's picture changed, and with it accentColour().
  void accentChanged();
  // The back or forward button was clicked.
  void backClicked();
  void forwardClicked();

 private:
  void buildControls(const QPixmap& logo);
  void buildMenu();
  void connectControls();
  QWidget* control(const FramePart& part) const;
  const FramePart& maximisePart() const;  // the button whose Tag is the maximised flag
  TSpeedButton* maximiseButton() const;
  int size(const FramePart& part) const;
  void setSize(const FramePart& part, int value);  // also realigns the part's parent
  // Applies a decoded picture to a part of the look.
  void showPicture(const FramePart& part, const QImage& picture);
  // What a scheme sets: shown, or while dark kept for the scheme beneath the dark frame.
  void setSchemeSize(const FramePart& part, int value);
  void setSchemePicture(const FramePart& part, const QImage& picture);
  int schemeSize(const FramePart& part) const;

  // What a scheme shows on the frame: sizes and pictures by the part's index (unset: left as
  // it is), the title's colours and which ink the buttons' glyphs are drawn in.
  struct FrameLook {
    std::vector<std::optional<int>> sizes;
    std::vector<std::optional<QPixmap>> pictures;
    std::optional<QPalette> title;  // none: the colours the title inherits
    bool lightGlyphs = false;
  };
  FrameLook currentLook() const;
  // The window's own look while a book's scheme covers it.
  struct OwnLook {
    FrameLook frame;
    std::string textBackgroundBytes;
    QImage listBackground, textBackground;
  };
  OwnLook ownLook() const;
  void showOwnLook(const OwnLook& look);
  // The reader chose a look: it is the window's own from now on.
  void lookChosen() { ownLook_.reset(); }
  FrameLook builtinLook(bool dark) const;
  void showLook(const FrameLook& look);
  // A button's picture in the ink of the look shown.
  QPixmap glyph(const FramePart& part, int index) const;
  void showGlyphs();

  QWidget* window_;
  SkinWindow& host_;
  Services services_;
  QString schemeFolder_;
  const std::array<QPixmap, 15>& imageList_;
  std::array<QPixmap, 2> stepGlyphs_;
  QPixmap logo_;
  bool lightGlyphs_ = false;
  std::optional<FrameLook> beneath_;  // while dark: the scheme the dark frame covers
  std::optional<OwnLook> ownLook_;    // while a book's scheme is shown
  QImage listBackground_, textBackgroundPicture_;  // the backgrounds shown
  std::unique_ptr<QObject> darkDialogs_;  // while dark: gives each dialog shown the dark colours
  std::vector<QWidget*> controls_;  // by the index of the part in FrameParts(); null for the backgrounds
  QMenu* menu_ = nullptr;
  FrameDragger* dragger_ = nullptr;
  QRect normalGeometry_;      // where a maximised window returns to
  QString lastPictureFolder_;  // the picture dialogs start where the last one ended
  TArchiver CKuFNTem_;
  TMemoryStream textBackground_;
  bool schemeArchiveBusy_ = false;  // a scheme is being read or written; its dialogs let events run
};

}  // namespace brenquil
