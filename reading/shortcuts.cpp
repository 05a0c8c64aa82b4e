/*
 * Keeps every key of the reading commands in the one table kShortcuts, and derives each view of it
 * from that table: a command's key text for menus, the lines and HTML of the F1 list, and the
 * window's shortcuts. The rows are read in order. A row with `what` starts a new F1 line, and a
 * row with only `keys` adds its keys to the line above it. A row without `name` gets no window
 * shortcut because a widget reads that key itself. Reordering the rows therefore changes how the
 * F1 list is grouped.
 */
#include "reading/shortcuts.h"

#include <QCoreApplication>

#include "ui/handler_guard.h"

namespace brenquil {
namespace {

using C = KeyCommand;

// In the order of the F1 list. The texts are the F1 list's, in the table's own
// translation context; keys written alike in every language are not marked.
const Shortcut kShortcuts[] = {
    {.command = C::Find, .keys = "Ctrl+F",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "查找全书"),
     .name = "FindShortcut", .standard = QKeySequence::Find},
    {.command = C::NextHit, .keys = "F3",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "下一处、上一处"),
     .name = "NextHitShortcut", .key = Qt::Key_F3},
    {.command = C::PreviousHit, .keys = "Shift+F3", .name = "PreviousHitShortcut", .key = Qt::SHIFT | Qt::Key_F3},
    {.command = C::FilterTree, .keys = "Ctrl+Shift+F",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "筛选目录"),
     .name = "FilterShortcut", .key = Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    {.command = C::OutlineArrows, .keys = "↑ ↓",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "在目录中移动，停下片刻即打开笔记；Enter 立即打开")},
    {.command = C::Back, .keys = "Alt+←",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "后退、前进"),
     .name = "BackShortcut", .key = Qt::ALT | Qt::Key_Left},
    {.command = C::Forward, .keys = "Alt+→", .name = "ForwardShortcut", .key = Qt::ALT | Qt::Key_Right},
    {.command = C::NextEntry, .keys = "Ctrl+Page Down",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "下一篇、上一篇"),
     .name = "NextEntryShortcut", .key = Qt::CTRL | Qt::Key_PageDown},
    {.command = C::PreviousEntry, .keys = "Ctrl+Page Up", .name = "PreviousEntryShortcut",
     .key = Qt::CTRL | Qt::Key_PageUp},
    {.command = C::PageOn, .keys = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "空格"),
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "翻页，到头接着下一篇")},
    {.command = C::PageOn, .keys = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "Shift+空格")},
    {.command = C::ZoomIn, .keys = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "Ctrl+加号"),
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "放大、缩小、原大"),
     .name = "ZoomInShortcut", .key = Qt::CTRL | Qt::Key_Plus},
    // Plus is Shift+= on most keyboards: Ctrl+= zooms in too.
    {.command = C::ZoomIn, .name = "ZoomInShortcut2", .key = Qt::CTRL | Qt::Key_Equal},
    {.command = C::ZoomOut, .keys = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "Ctrl+减号"),
     .name = "ZoomOutShortcut", .key = Qt::CTRL | Qt::Key_Minus},
    {.command = C::ZoomReset, .keys = "Ctrl+0", .name = "ZoomResetShortcut", .key = Qt::CTRL | Qt::Key_0},
    {.command = C::Dark, .keys = "Ctrl+Shift+D",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "夜间阅读"),
     .name = "DarkShortcut", .key = Qt::CTRL | Qt::SHIFT | Qt::Key_D},
    {.command = C::Bookmark, .keys = "Ctrl+D",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "加入书签"),
     .name = "BookmarkShortcut", .key = Qt::CTRL | Qt::Key_D},
    {.command = C::Print, .keys = "Ctrl+P",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "打印本篇"),
     .name = "PrintShortcut", .standard = QKeySequence::Print},
    {.command = C::Open, .keys = "Ctrl+O",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "打开笔记库"),
     .name = "OpenShortcut", .standard = QKeySequence::Open},
    {.command = C::Shortcuts, .keys = "F1",
     .what = QT_TRANSLATE_NOOP("brenquil::Shortcuts", "快捷键一览"),
     .name = "ShortcutsShortcut", .key = Qt::Key_F1},
    {.command = C::Shortcuts, .keys = "?", .name = "ShortcutsShortcut2", .key = Qt::Key_Question},
};

// Uses the same context as the QT_TRANSLATE_NOOP marks in the table, so the lookup finds their
// translations. Text that has no translation comes back as written.
QString Translated(const char* text) { return QCoreApplication::translate("brenquil::Shortcuts", text); }

}  // namespace

std::span<const Shortcut> Shortcuts() { return kShortcuts; }

// Returns the first row of the command that has key text. For ZoomIn that is "Ctrl+Plus", because
// the Ctrl+= row has no keys. For Shortcuts it is "F1" and never "?", since "?" comes later.
QString ShortcutKeys(KeyCommand command) {
  for (const Shortcut& s : kShortcuts)
    if (s.command == command && s.keys) return Translated(s.keys);
  return {};
}

// The tab is where a Qt menu item's shortcut column begins. A command without key text leaves the
// caption unchanged.
QString WithShortcut(const QString& caption, KeyCommand command) {
  const QString keys = ShortcutKeys(command);
  return keys.isEmpty() ? caption : caption + '\t' + keys;
}

// Worked example: the Back row starts a line with its `what` and "Alt+←". The Forward row has no
// `what`, so its "Alt+→" joins that line as "Alt+←, Alt+→". ZoomInShortcut2 has neither keys nor
// `what`, so it adds nothing. A keys-only row seen before any line exists is dropped, which is
// what the empty() check guards.
std::vector<ShortcutLine> ShortcutLines() {
  std::vector<ShortcutLine> lines;
  for (const Shortcut& s : kShortcuts) {
    if (s.what) lines.push_back({{}, Translated(s.what)});
    if (!s.keys || lines.empty()) continue;
    ShortcutLine& line = lines.back();
    line.keys += (line.keys.isEmpty() ? "" : ", ") + Translated(s.keys);
  }
  return lines;
}

QString ShortcutList() {
  QString html = "<table cellspacing=\"4\">";
  for (const ShortcutLine& line : ShortcutLines())
    html += QString("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(line.keys, line.what);
  return html + "</table>";
}

// Only rows with a `name` are registered, so OutlineArrows and both PageOn rows are skipped. When
// a row has a platform StandardKey (Find, Print, Open), that key is used instead of `key`. The
// lambda copies `act` and the command, so it does not depend on the caller's function object after
// this returns.
void RegisterShortcuts(QWidget* window, QObject* receiver, const std::function<void(KeyCommand)>& act) {
  for (const Shortcut& s : kShortcuts) {
    if (!s.name) continue;
    const QKeySequence keys = s.standard != QKeySequence::UnknownKey ? QKeySequence(s.standard) : QKeySequence(s.key);
    WindowShortcut(window, keys, s.name, receiver, [act, command = s.command] { act(command); });
  }
}

}  // namespace brenquil
