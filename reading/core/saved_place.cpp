/*
 * Wraps an optional store and the open book's key; loading and saving do nothing without both.
 */
#include "reading/core/saved_place.h"

#include <exception>

namespace brenquil {

void SavedPlace::rememberIn(std::optional<std::filesystem::path> folder) {
  if (folder) store_.emplace(std::move(*folder));
  else store_.reset();
}

std::optional<BookState> SavedPlace::open(std::string bookKey) {
  // Cleared first, so a keyless book never saves over the previous one.
  bookKey_.clear();
  if (!store_ || bookKey.empty()) return std::nullopt;
  bookKey_ = std::move(bookKey);
  return store_->load(bookKey_);
}

bool SavedPlace::save(const BookState& state) const {
  // Limits are checked before writing; store errors become false.
  if (!store_ || bookKey_.empty() || BookStateProblem(state)) return false;
  try {
    store_->save(bookKey_, state);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SavedPlace::forgetAll() {
  if (store_) store_->forgetAll();
  store_.reset();
  bookKey_.clear();
}

}  // namespace brenquil
