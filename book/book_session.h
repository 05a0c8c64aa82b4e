#pragma once

// BookSession: the book being read. It owns the book's bytes (BookStream), the archive component
// that reads them (CKuFN), the table of contents as a model and the tree ListTree that shows it,
// and the gate that keeps locked branches closed until their password is given. It opens books
// (LoadBook) and asks the window, through BookWindow, for what lies outside the book: passwords,
// the book's look and sizes, and showing the note of an entry.
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"

class QTreeView;
class QWidget;

namespace brenquil {

class LockedBranchGate;
class TocModel;
struct NoteNodeData;

// What a book asks of the window it is shown in.
class BookWindow {
 public:
  virtual ~BookWindow() = default;
  // The password box: what was typed, trimmed (empty when it is the default text); nullopt
  // when it is cancelled.
  virtual std::optional<QString> AskPassword(const QString& prompt, const QString& defaultText) = 0;
  // The book's own look, from a stream holding its scheme archive; null for a book without
  // one, which shows the window's own look.
  virtual void showBookScheme(TStream* scheme) = 0;
  // What the settings line and a single-entry book set.
  virtual void setApplicationTitle(const QString& title) = 0;
  virtual void setListWidth(int width) = 0;
  // Width = `width`; then Height = Width ÷ 16 × 9, from the width actually set.
  virtual void setWindowWidth(int width) = 0;
  // Shows the note of the focused entry, as a click on the tree does; true when it was shown
  // (it had no password or the right one was given).
  virtual bool ListTreeClick() = 0;
  // The book is open: the caption and the title label show the application title.
  virtual void showApplicationTitle() = 0;
  // A short word on why nothing happened, where the book says nothing itself.
  virtual void sayWhy(const QString& text) = 0;
};

class BookSession : public QObject {
  Q_OBJECT

 public:
  // Puts the tree into `listPanel`; `imageList` gives the entries' pictures and must outlive
  // the session.
  BookSession(QWidget* listPanel, BookWindow& window, const std::array<QPixmap, 15>& imageList);
  ~BookSession() override;

  QTreeView* ListTree() const { return tree_; }
  TocModel* tocModel() const { return model_; }
  // The book archive: active from a successful LoadBook until the book is closed or replaced.
  const TArchiver& CKuFN() const { return CKuFN_; }
  // A book is open: from a successful LoadBook until the book is closed or replaced.
  bool isOpen() const { return CKuFN_.Active(); }

  // ---- opening ----
  // Closes the archive, then frees the book's bytes.
  void closeBook();
  // The bytes of the next book, after closeBook; the archive reads them in place. `reopen`, when
  // given, makes another stream over the same bytes, for readers of the book that work beside
  // the window (the search's index builder runs in a thread of its own).
  void setBookStream(std::unique_ptr<TStream> book, std::function<std::unique_ptr<TStream>()> reopen = {}) {
    BookStream_ = std::move(book);
    reopen_ = std::move(reopen);
  }
  // What makes a new stream over the open book's bytes; empty when the book cannot be reopened.
  // A copy: it stays usable in another thread after the book is closed.
  std::function<std::unique_ptr<TStream>()> bookReopener() const { return reopen_; }
  // A number for the book opened last, new with every opening: what a reader remembers about
  // a book (unlocked notes, refusals, places) is kept under it and forgotten when it changes.
  std::uint64_t bookSerial() const { return bookSerial_; }
  // True when the open book has a member of that name.
  bool hasMember(const std::string& name);
  // Opens the book in BookStream: its header, passwords, look, settings and table of contents,
  // then shows the first entry's note. Does nothing without a book; a stream that holds no
  // archive, a book of another kind or a refused password end it without a word.
  void LoadBook();
  // Extracts a member of the open book (a note archive) into `out`; errors of the archive
  // propagate.
  void ExtractToStream(const std::string& member, TStream& out);

  // ---- the tree ----
  // A locked entry's branch opens only when its note is shown, i.e. its password given.
  bool ListTreeExpanding(const QModelIndex& node);
  // The focused entry, when the tree shows it (an entry whose parent is collapsed is not shown);
  // null when there is none.
  const NoteNodeData* focusedEntry() const;
  // The first entry, in display order, whose NoteId is `noteId`; invalid when there is none.
  QModelIndex findEntry(const std::string& noteId) const;
  // The entry named by a title path "Title/Sub title": each part a title (spaces around it do
  // not count), from the top level down; invalid when there is none. The titles inside a locked
  // branch are matched only once `unlocked` says its password was given — asked whether or not
  // the next title is there, so a refusal says nothing of what the branch holds.
  // `titleShown(node)` is asked again after each password, which may have opened it.
  QModelIndex findTitlePath(const QString& path, const std::function<bool(std::size_t node)>& titleShown,
                            const std::function<bool(const NoteNodeData&)>& unlocked) const;
  // Opens a locked branch whose password was given in this run, without asking again.
  void openUnlockedBranch(const QModelIndex& node);
  // Opens the closed branches above `entry`. A locked one on the way opens only when `unlocked`
  // says its password was given; a refusal closes what was opened and returns false, leaving
  // the tree as it was.
  bool openBranchesAbove(const QModelIndex& entry, const std::function<bool(const NoteNodeData&)>& unlocked);
  // Selects and focuses `entry` alone, then shows its note as a click on it does; true when the
  // note was shown.
  bool clickEntry(const QModelIndex& entry);
  // The tree's background picture; a null picture removes it.
  void setListBackground(const QImage& picture);
  // The tree in the dark reading mode's colours, without its picture; off gives them back.
  void setDarkList(bool on);

 signals:
  // A book was opened and its table of contents is in the tree (also after a partial table).
  void bookOpened();
  // The book is closed: its entries and notes can no longer be read.
  void bookClosed();

 private:
  void applyListLook();

  BookWindow& window_;
  QTreeView* tree_ = nullptr;
  TocModel* model_ = nullptr;
  LockedBranchGate* branchGate_ = nullptr;
  std::unique_ptr<TStream> BookStream_;  // the current book; CKuFN_ reads from it while open
  std::function<std::unique_ptr<TStream>()> reopen_;
  QImage listPicture_;
  bool darkList_ = false;
  std::uint64_t bookSerial_ = 0;
  TArchiver CKuFN_;
};

}  // namespace brenquil
