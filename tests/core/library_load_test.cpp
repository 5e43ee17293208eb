// Loading libqvo_api-3 must run initialisers only: no thread is started and
// no socket is opened until a caller connects.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int count_entries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
  }
  return n;
}

int count_sockets() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char target[256] = {};
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const ssize_t len = readlink(link.c_str(), target, sizeof(target) - 1);
      if (len > 0 && std::strncmp(target, "socket:", 7) == 0) ++n;
    }
    closedir(d);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path to libqvo_api-3.so>\n", argv[0]);
    return 2;
  }
  const int threads_before = count_entries("/proc/self/task");
  const int sockets_before = count_sockets();
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 1;
  }
  const int threads_after = count_entries("/proc/self/task");
  const int sockets_after = count_sockets();
  if (threads_after != threads_before) {
    std::fprintf(stderr, "loading started %d thread(s)\n", threads_after - threads_before);
    return 1;
  }
  if (sockets_after != sockets_before) {
    std::fprintf(stderr, "loading opened %d socket(s)\n", sockets_after - sockets_before);
    return 1;
  }
  std::puts("loading started no thread and opened no socket");
  return 0;
}
