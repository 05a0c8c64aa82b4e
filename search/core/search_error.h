#pragma once

#include <stdexcept>

namespace brenquil {

// A search index that cannot be built, read or searched: damaged bytes, a version this program
// does not know, or a database failure. A reader that catches it answers by scanning instead.
class ESearchIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brenquil
