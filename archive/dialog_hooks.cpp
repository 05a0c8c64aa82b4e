/*
 * Keeps one process-wide dialog implementation behind an atomic pointer and builds the default
 * prompts on it. When none is installed, the password prompt sets skip and the failure prompt
 * answers Abort.
 */
#include "archive/dialog_hooks.h"

#include <atomic>

namespace brenquil {
namespace {
std::atomic<ArchiveDialogs*> gDialogs{nullptr};
}

void SetArchiveDialogs(ArchiveDialogs* dialogs) { gDialogs.store(dialogs); }
ArchiveDialogs* GetArchiveDialogs() { return gDialogs.load(); }

void DefaultPasswordPrompt(const std::string& memberName, std::string& password, bool& skip) {
  ArchiveDialogs* dialogs = GetArchiveDialogs();
  // Edits a copy, so Cancel leaves the caller's password unchanged.
  std::string text = password;
  if (dialogs && dialogs->inputPassword("Password for \"" + memberName + "\"", "Enter password: ", text)) {
    password = text;
    return;
  }
  skip = true;
}

FailureAnswer DefaultFailurePrompt(const std::string& message) {
  ArchiveDialogs* dialogs = GetArchiveDialogs();
  if (!dialogs) return FailureAnswer::Abort;
  return dialogs->confirmFailure(message + ". File processing error, possibly disk is full");
}

}  // namespace brenquil
