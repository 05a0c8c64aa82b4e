#pragma once

#include <stdexcept>

namespace brenquil {

// A book text (header, table of contents, settings, link) that cannot be read as one.
class EBookFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brenquil
