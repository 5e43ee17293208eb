// The version answers of a server, scripted on the stand-in: what a client
// asks first on connecting (the server version gate) and the build
// information, for programs that only need a server to connect to.
#pragma once

#include <string>

#include "tests/standin/standin_server.h"

namespace qvo::test {

struct VersionAnswers {
  std::string version;      // semantic version, in both answers
  std::string commit_hash;  // of the build information
  std::string session_id;   // in the head of the version answer
};

// get_version answers `version` with the session id in its head;
// get_build_info answers `version` and `commit_hash`.
void script_version_answers(StandinServer& server, const VersionAnswers& answers);

}  // namespace qvo::test
