#pragma once

// A book file opened as the tool opens it, with the tool's search and password rules, for the
// server (serve/ takes books through BookFileAccess and cannot include the tool).
#include <memory>
#include <string>

#include "serve/library.h"

namespace brenquil::tool {

// Opens the book in the file at `path`; throws the archive's and the book's errors when it is
// not a readable book. A member whose password fails is skipped: a server never asks.
std::unique_ptr<serve::BookFileAccess> OpenServedBook(const std::string& path);

}  // namespace brenquil::tool
