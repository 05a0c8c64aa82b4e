/*
 * Passes the archive layer's ANSI texts to the Unicode dialogs and converts the answers back.
 */
#include "app/platform/archive_dialogs_adapter.h"

#include "ui/ansi_text.h"

namespace brenquil {

bool ArchiveDialogsAdapter::inputPassword(const std::string& caption, const std::string& prompt, std::string& text) {
  const auto answer = dialogs_->inputBox(FromAnsi(caption), FromAnsi(prompt), FromAnsi(text), /*masked=*/true, 255);
  // On cancel, `text` is left as it was.
  if (!answer) return false;
  text = ToAnsi(*answer);
  return true;
}

FailureAnswer ArchiveDialogsAdapter::confirmFailure(const std::string& text) {
  return dialogs_->abortRetryIgnore(FromAnsi(text));
}

}  // namespace brenquil
