// Starts the stand-in server and runs the C program against it, so that the
// program itself links nothing but libqvo_api-3.so:
//
//   c_api_launcher PROGRAM
//
// The program gets the server's host and port, the CA file, and a port on
// which nothing listens; its exit status is the launcher's.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/standin/standin_server.h"
#include "tests/standin/version_answers.h"

extern char** environ;

namespace {

using qvo::test::script_version_answers;
using qvo::test::StandinServer;

// A port that was just free: a server started and stopped on it.
int dead_port() {
  auto server = StandinServer::start();
  return server->port();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  const int unused = dead_port();
  auto server = StandinServer::start();
  script_version_answers(*server, {.version = "3.17.2", .commit_hash = "0123abc", .session_id = "c-session"});

  std::vector<std::string> args = {argv[1], "127.0.0.1", std::to_string(server->port()),
                                   qvo::test::Pki::shared().ca_file.string(), std::to_string(unused)};
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, raw.data(), environ) != 0) {
    std::perror("posix_spawn");
    return 2;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    std::perror("waitpid");
    return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "%s ended by signal %d\n", argv[1], WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 1;
}
