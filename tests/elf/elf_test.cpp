/*
 * Checks that PrepareElfForBook turns the raw probe program into one that can carry a book. Before
 * preparing, ProgramCanCarryBook is false and binding throws. After preparing, binding appends the
 * book bytes and writes the program's old size as text into a field at byte 80, and the running
 * probe finds its book from that. Preparing a second time changes nothing. Input that is not a
 * program is refused with a reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "book/core/book_binding.h"
#include "tools/elf/elf_prepare.h"

namespace brenquil {
namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes an executable file and runs it; returns its standard output, or "exit N" on failure.
std::string RunImage(const std::vector<std::uint8_t>& image) {
  char path[] = "/tmp/brenquil-probeXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_EQ(write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
  fchmod(fd, 0700);
  close(fd);
  std::string out;
  // popen runs the absolute temporary path as a shell command. The output is read to its end
  // before pclose returns the exit status.
  if (FILE* p = popen(path, "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    // A failing run replaces the output with the raw wait status, so the comparison with the
    // expected probe line fails and shows the status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out = "exit " + std::to_string(status);
  }
  unlink(path);
  return out;
}

TEST(ElfPrepare, PreparedProgramRunsAndFindsItsBook) {
  std::vector<std::uint8_t> program = ReadFile(BRENQUIL_PROBE_RAW);
  ASSERT_GT(program.size(), 200u);
  EXPECT_FALSE(ProgramCanCarryBook(program));
  EXPECT_THROW(BindBookToProgram(program, std::vector<std::uint8_t>{1, 2, 3}), std::runtime_error);

  ASSERT_EQ(PrepareElfForBook(program), "");
  EXPECT_TRUE(ProgramCanCarryBook(program));
  auto again = program;
  ASSERT_EQ(PrepareElfForBook(again), "");  // a second run changes nothing
  EXPECT_EQ(again, program);
  // The program is prepared but has nothing bound to it, so the probe finds no book and reports
  // zero for both offset and size.
  EXPECT_EQ(RunImage(program), "offset=0 size=0\n");

  const std::vector<std::uint8_t> book(5000, 0x41);
  const auto bound = BindBookToProgram(program, book);
  ASSERT_EQ(bound.size(), program.size() + book.size());
  // The 38-byte field at offset 80 holds the unbound program's size as decimal text, read up to
  // its first NUL. For example, a 20000-byte program gives "20000".
  const std::string field(bound.begin() + 80, bound.begin() + 80 + 38);
  EXPECT_EQ(field.substr(0, field.find('\0')), std::to_string(program.size()));
  EXPECT_TRUE(std::equal(book.begin(), book.end(), bound.end() - static_cast<long>(book.size())));
  // The book sits right after the program's own bytes, so the probe reports an offset equal to the
  // program's size and a size of 5000.
  EXPECT_EQ(RunImage(bound), "offset=" + std::to_string(program.size()) + " size=5000\n");
}

TEST(ElfPrepare, TheBuildStepPreparesPrograms) {
  EXPECT_TRUE(ProgramCanCarryBook(ReadFile(BRENQUIL_PROBE_PREPARED)));
}

TEST(ElfPrepare, RefusesWhatItCannotPrepare) {
  std::vector<std::uint8_t> text(300, 'x');
  EXPECT_NE(PrepareElfForBook(text), "");
  std::string why;
  EXPECT_FALSE(ProgramCanCarryBook(text, &why));
  EXPECT_FALSE(why.empty());
  std::vector<std::uint8_t> windows(300, 0);
  windows[0] = 'M';
  windows[1] = 'Z';
  windows[0x3C] = 0x80;  // new header at 128, after the field
  EXPECT_TRUE(ProgramCanCarryBook(windows));
  // With 0x40 the offset points at 64, which is before the field ends at 118, so the file is
  // refused.
  windows[0x3C] = 0x40;
  EXPECT_FALSE(ProgramCanCarryBook(windows));
}

}  // namespace
}  // namespace brenquil
