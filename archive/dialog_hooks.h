#pragma once

#include <string>

namespace brenquil {

// Answers of the failure dialog shown when a member cannot be processed.
enum class FailureAnswer { Abort, Retry, Ignore };

// The dialogs the archive layer needs when no event handler is assigned. The reader installs
// an implementation with real dialogs; without one, prompts give up and failures abort.
class ArchiveDialogs {
 public:
  virtual ~ArchiveDialogs() = default;
  // A masked input box. Returns false on Cancel; `text` holds the initial and the typed text.
  virtual bool inputPassword(const std::string& caption, const std::string& prompt, std::string& text) = 0;
  // The Abort/Retry/Ignore confirmation with the given text.
  virtual FailureAnswer confirmFailure(const std::string& text) = 0;
};

// Process-wide; not owned. Pass nullptr to remove.
void SetArchiveDialogs(ArchiveDialogs* dialogs);
ArchiveDialogs* GetArchiveDialogs();

// The default password prompt: the input box titled "Password for \"<member>\"", pre-filled
// with the current password. OK stores the typed text in `password`; Cancel, or no dialogs
// installed, sets `skip`.
void DefaultPasswordPrompt(const std::string& memberName, std::string& password, bool& skip);

// The default failure dialog: "<message>. File processing error, possibly disk is full".
FailureAnswer DefaultFailurePrompt(const std::string& message);

}  // namespace brenquil
