// A small program that looks for a book behind itself, as the reader does at start-up.
#include <cstdio>

#include "book/core/book_offset.h"

int main() {
  const brenquil::AppendedBook book = brenquil::LocateAppendedBook("/proc/self/exe");
  std::printf("offset=%lld size=%lld\n", static_cast<long long>(book.offset), static_cast<long long>(book.size));
  return 0;
}
