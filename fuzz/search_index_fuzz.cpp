// Reads the input as the search index member of a book: loading refuses it or opens it, and a
// search of an opened index answers or refuses, with no other outcome.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "search/core/search_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenquil;
  try {
    SearchIndex index(std::vector<std::uint8_t>(data, data + size));
    SearchOptions options;
    options.unlocked.insert("N05");
    for (const char* q : {"平方", "方", "quick", "\"brown fox\" dog"}) (void)index.search(ParseQuery(q), options);
  } catch (const Error&) {
  }
  return 0;
}
