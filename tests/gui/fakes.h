/*
 * Stands in for the desktop services the reader calls. Tests fill the answer queues and fields
 * before a command runs, and afterwards read the lists that each override appends to. Each dialog
 * call that returns text takes the front of its own queue, so answers come back in the order the
 * calls happen.
 */
#pragma once

// Scripted stand-ins for the desktop: dialogs answer from a queue and record what they showed;
// the shell and the window manager record their calls.
#include <QRect>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "ui/services.h"
#include "archive/dialog_hooks.h"

namespace brenquil::test {

class FakeDialogs : public Dialogs {
 public:
  // Each call takes one entry. An entry holding nullopt also answers Cancel, and is used up like
  // any other.
  std::deque<std::optional<QString>> inputAnswers;  // empty queue: Cancel
  std::deque<std::optional<QString>> fileAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  FailureAnswer failureAnswer = FailureAnswer::Abort;
  struct Input {
    QString caption, prompt, initial;
    bool masked;
  };
  std::vector<Input> inputs;
  std::function<void()> whileAsking;  // runs while an input box is open, before it answers
  QStringList messages, errors, failures, fileTitles, fileFilters, fileFolders;

  std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial, bool masked,
                                  int) override {
    inputs.push_back({caption, prompt, initial, masked});
    if (whileAsking) whileAsking();
    return pop(inputAnswers);
  }
  // Only the text is recorded; the caption is dropped.
  void messageBox(const QString&, const QString& text) override { messages << text; }
  std::optional<QString> openFile(const QString& title, const QString& filter, const QString& initialDir) override {
    fileTitles << title;
    fileFilters << filter;
    fileFolders << initialDir;
    return pop(fileAnswers);
  }
  // Only the title is recorded, so fileFilters and fileFolders hold openFile's calls alone, while
  // fileTitles mixes both kinds in call order.
  std::optional<QString> saveFile(const QString& title, const QString&, const QString&) override {
    fileTitles << title;
    return pop(saveAnswers);
  }
  FailureAnswer abortRetryIgnore(const QString& text) override {
    failures << text;
    return failureAnswer;
  }
  void showError(const QString& text) override { errors << text; }

 private:
  // Removes the front entry even when it holds nullopt. For example, with {nullopt, "a"} the first
  // call returns nullopt and the second returns "a".
  static std::optional<QString> pop(std::deque<std::optional<QString>>& answers) {
    if (answers.empty()) return std::nullopt;
    const bool given = answers.front().has_value();
    const QString text = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given) return std::nullopt;
    return text;
  }
};

class FakeShell : public Shell {
 public:
  int result = kShellOk;
  QStringList opened, viewed, openedWith;
  int open(const QString& target) override {
    opened << target;
    return result;
  }
  int viewPicture(const QString& path) override {
    viewed << path;
    return result;
  }
  int openWithResult = kShellOk;  // kShellNoAssociation: no program, or the user picked none
  int openWith(const QString& path) override {
    openedWith << path;
    return openWithResult;
  }
};

class FakeWindowSystem : public WindowSystem {
 public:
  QRect workArea{0, 0, 1400, 900};
  bool supportsSystemMove = true;
  int moves = 0;
  std::vector<Qt::Edges> resizes;
  QPoint cursor{300, 200};
  QRect primaryWorkArea() override { return workArea; }
  // The call is counted whether or not it succeeds. Returning false makes the window move itself;
  // startSystemResize below uses the same flag.
  bool startSystemMove(QWindow*) override {
    ++moves;
    return supportsSystemMove;
  }
  bool startSystemResize(QWindow*, Qt::Edges edges) override {
    resizes.push_back(edges);
    return supportsSystemMove;
  }
  QPoint cursorPos() override { return cursor; }
};

}  // namespace brenquil::test
