#pragma once

// The archive layer's password prompt and failure question, shown with the window's dialogs.
// The archive layer speaks the ANSI code page (member names, passwords); the dialogs speak
// Unicode, so texts are converted as everywhere else in the window.
#include "ui/services.h"
#include "archive/dialog_hooks.h"

namespace brenquil {

class ArchiveDialogsAdapter final : public ArchiveDialogs {
 public:
  explicit ArchiveDialogsAdapter(Dialogs* dialogs) : dialogs_(dialogs) {}
  // A masked box of at most 255 characters; the typed password goes back in the ANSI code page.
  bool inputPassword(const std::string& caption, const std::string& prompt, std::string& text) override;
  FailureAnswer confirmFailure(const std::string& text) override;

 private:
  Dialogs* dialogs_;
};

}  // namespace brenquil
