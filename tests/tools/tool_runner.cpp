/*
 * Runs the book tool as a child process with no shell and captures its exit code, stdout and
 * stderr. Stdin, stdout and stderr each go through a temporary file made before the fork. The
 * parent waits for the child, reads both output files back and unlinks all three. The child can
 * change directory and cap file size before exec; a failed chdir shows as exit code 126 and a
 * failed exec as 127.
 */
#include "tests/tools/tool_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "archive/read_file.h"

namespace brenquil::test {
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input, std::int64_t fileSizeLimit,
                   const std::string& workingDirectory) {
  char outName[] = "/tmp/brenquil-tool-outXXXXXX";
  char errName[] = "/tmp/brenquil-tool-errXXXXXX";
  char inName[] = "/tmp/brenquil-tool-inXXXXXX";
  const int outFd = mkstemp(outName), errFd = mkstemp(errName), inFd = mkstemp(inName);
  if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  // The child inherits this descriptor with its offset, so it must be rewound or the tool would
  // read nothing.
  lseek(inFd, 0, SEEK_SET);

  std::vector<char*> argv;
  std::string tool = BRENQUIL_BOOK_TOOL;
  argv.push_back(tool.data());
  // execv needs non-const char*, so the arguments are copied into strings that stay alive until
  // the exec.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the tool
    }
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  close(inFd);
  ToolResult r;
  // A child ended by a signal reports -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileBytes(outName);
  r.err = ReadFileBytes(errName);
  unlink(outName);
  unlink(errName);
  unlink(inName);
  return r;
}

}  // namespace brenquil::test
