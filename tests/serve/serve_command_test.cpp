// brenquil-book serve as a program: it prints where it listens, answers, and stops cleanly on
// SIGTERM and Ctrl+C; what it cannot serve ends it at once with the reason.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "tests/serve/http_client.h"
#include "tests/support_source_tree.h"
#include "tests/tools/tool_runner.h"

// environ is the calling process's environment, passed on whole to the spawned tool.
extern char** environ;

namespace brenquil::test {
namespace {

// The tool started with its output on a pipe; killed if the test ends before it does.
class ServeProcess {
 public:
  // Runs BRENQUIL_BOOK_TOOL with "serve" and `args`, its standard output going to the write end of
  // a pipe; the child closes the read end. When the pipe cannot be made, pid_ and out_ both stay
  // -1.
  explicit ServeProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), {BRENQUIL_BOOK_TOOL, "serve"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // argv points into the strings of `args`, which outlive the spawn; a failed spawn leaves pid_
    // at -1, so the destructor neither kills nor waits.
    if (posix_spawn(&pid_, BRENQUIL_BOOK_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // What it printed until `until` appeared, it ended, or ten seconds passed.
  std::string readUntil(const std::string& until) {
    // A hundred rounds of a 100 ms poll make the ten seconds. output_ keeps what earlier calls
    // read, so a later call also finds text printed before it.
    for (int i = 0; i < 100 && output_.find(until) == std::string::npos; ++i) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      // End of file or an error: nothing more will come.
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }
  // Sends `signal` and waits for the exit status; -1 when it did not end.
  int stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A death by signal reads as 128 plus the signal's number, as shells report it. pid_ goes
        // to -1 so the destructor does not kill or wait for a reaped process.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(100000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

class ServeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    TempFolder src;
    src.writeAll({{"book.ini", "[Book]\nTitle=Served\n"}, {"toc.txt", "One = a.md\n"}, {"a.md", "A teapot.\n"}});
    ASSERT_EQ(RunTool({"build", src.path(), dir_.path("a.bbg"), "-q"}).exitCode, 0);
  }
  TempFolder dir_;
};

TEST_F(ServeCommand, AnswersAndStopsCleanlyOnEitherSignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    // With port 0 the system chooses the port, so it is read back from the first printed line.
    ServeProcess serve({dir_.path(), "--port", "0", "--threads", "2"});
    const std::string line = serve.readUntil("\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("serving 1 book\\(s\\) on http://127\\.0\\.0\\.1:([0-9]+)/")))
        << line;
    const auto port = static_cast<std::uint16_t>(std::stoi(m[1]));
    EXPECT_NE(Fetch(port, "/").body.find("Served"), std::string::npos);
    EXPECT_EQ(serve.stop(signal), 0);
    EXPECT_NE(serve.readUntil("stopped").find("stopped"), std::string::npos);
    // Status 0 means no answer came, so nothing listens on that port any more.
    EXPECT_EQ(Fetch(port, "/").status, 0) << "still listening";
  }
}

// Rows expecting 1 name something that cannot be opened or bound, such as a host name where an
// address is needed. Rows expecting 2 have an option out of range or no book at all.
TEST_F(ServeCommand, WhatCannotBeServedEndsItAtOnce) {
  dir_.write("not-a-book.bbg", "plain text");
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } rows[] = {
      {{dir_.path("not-a-book.bbg"), "--port", "0"}, 1},
      {{dir_.path("missing.bbg"), "--port", "0"}, 1},
      {{dir_.path("a.bbg"), "--address", "localhost", "--port", "0"}, 1},
      {{dir_.path("a.bbg"), "--port", "70000"}, 2},
      {{dir_.path("a.bbg"), "--threads", "0"}, 2},
      {{"--port", "0"}, 2},
  };
  for (const auto& row : rows) {
    // RunTool takes the tool's own arguments, so the subcommand goes first.
    std::vector<std::string> args = {"serve"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ToolResult result = RunTool(args);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
    EXPECT_FALSE(result.err.empty());
  }
}

}  // namespace
}  // namespace brenquil::test
