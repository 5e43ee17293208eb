#include "tests/standin/version_answers.h"

#include "core/network/wire/services.pb.h"

namespace qvo::test {

void script_version_answers(StandinServer& server, const VersionAnswers& answers) {
  using Reply = StandinServer::Reply;
  qvo::wire::GetVersionResponse version;
  version.set_semver(answers.version);
  Reply hello = Reply::message(StandinServer::bytes(version));
  hello.initial_metadata = {{"session_id", answers.session_id}};
  server.script("/QvoNetworkApi/get_version", hello);

  qvo::wire::GetBuildInfoResponse build;
  build.set_version(answers.version);
  build.set_commit_hash(answers.commit_hash);
  server.script("/QvoNetworkApi/get_build_info", Reply::message(StandinServer::bytes(build)));
}

}  // namespace qvo::test
