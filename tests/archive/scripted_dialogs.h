/*
 * Registers itself as the archive layer's dialog handler for its lifetime and unregisters on
 * destruction. It answers password and failure prompts from queued scripts and records every
 * caption and text it was shown. Copying is deleted, so only one object ever unregisters itself.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "archive/dialog_hooks.h"

namespace brenquil::test {

// Answers the archive layer's dialogs from a script and records what was asked.
class ScriptedDialogs : public ArchiveDialogs {
 public:
  ScriptedDialogs() { SetArchiveDialogs(this); }
  ~ScriptedDialogs() override { SetArchiveDialogs(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  std::deque<std::optional<std::string>> passwords;  // nullopt: Cancel
  std::deque<FailureAnswer> failures;
  std::vector<std::string> captions, initialTexts, failureTexts;

  // Each prompt uses up one scripted answer. An empty queue or a nullopt returns false as a
  // cancel, and a nullopt is removed from the queue.
  bool inputPassword(const std::string& caption, const std::string&, std::string& text) override {
    captions.push_back(caption);
    initialTexts.push_back(text);
    if (passwords.empty() || !passwords.front()) {
      if (!passwords.empty()) passwords.pop_front();
      return false;
    }
    text = *passwords.front();
    passwords.pop_front();
    return true;
  }
  // With no scripted answer left, every failure is answered Abort.
  FailureAnswer confirmFailure(const std::string& text) override {
    failureTexts.push_back(text);
    if (failures.empty()) return FailureAnswer::Abort;
    const FailureAnswer a = failures.front();
    failures.pop_front();
    return a;
  }
};

}  // namespace brenquil::test
