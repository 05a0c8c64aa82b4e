#pragma once

// Every key of the reading commands and the search in one table: the window's shortcuts are
// registered from it, the F1 list and the menus' key texts are printed from it, and the README's
// table of keys is checked against it (tests/gui/reading_test.cpp).
#include <QKeySequence>
#include <QString>
#include <functional>
#include <span>
#include <vector>

class QObject;
class QWidget;

namespace brenquil {

// What a key does. The window says how each is done, in one switch, so a command added here
// without its action does not compile.
enum class KeyCommand {
  Find, NextHit, PreviousHit, FilterTree,  // the search
  OutlineArrows,                           // the outline reads these itself
  Back, Forward, NextEntry, PreviousEntry,
  PageOn,                                  // the note and the outline read Space themselves
  ZoomIn, ZoomOut, ZoomReset, Dark, Bookmark, Print,
  Open,                                    // the window's
  Shortcuts,
};

struct Shortcut {
  KeyCommand command = KeyCommand::Shortcuts;
  // The keys as the lists show them, through tr() in the F1 list's context; none: a second key
  // for a command already shown.
  const char* keys = nullptr;
  // The F1 line this key starts, through tr() likewise; none: the key joins the line above.
  const char* what = nullptr;
  // The window's shortcut (named for tests); none: a widget reads the key itself.
  const char* name = nullptr;
  QKeyCombination key = {};
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;  // the platform's key instead
};

std::span<const Shortcut> Shortcuts();

// The keys a command's shortcut is shown with, translated ("Ctrl+Plus"); empty for none.
QString ShortcutKeys(KeyCommand command);
// `caption` with the command's keys after a tab, as menus show them.
QString WithShortcut(const QString& caption, KeyCommand command);

// One line of the F1 list, translated.
struct ShortcutLine {
  QString keys;  // the line's keys joined by ", "
  QString what;
};
std::vector<ShortcutLine> ShortcutLines();
// The F1 list as the dialog shows it: a table of the lines.
QString ShortcutList();

// Registers every shortcut of the table on `window`, for as long as `receiver` lives; each
// runs `act` (guarded) with its command.
void RegisterShortcuts(QWidget* window, QObject* receiver, const std::function<void(KeyCommand)>& act);

}  // namespace brenquil
