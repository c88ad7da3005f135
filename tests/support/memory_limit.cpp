/*
 * Runs test bodies in a forked child: runInChild optionally caps the child's address space, runs
 * the body and exits with its result, while the parent waits and maps a signal death or a fork or
 * wait failure to -1.
 */
#include "memory_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lp::test {

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

namespace {

int runInChild(long long addressSpace, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Zero or less means no limit, which inChild relies on.
    if (addressSpace > 0) {
      rlimit limit{static_cast<rlim_t>(addressSpace), static_cast<rlim_t>(addressSpace)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // _exit: the parent's atexit handlers and buffered output are not the child's to run.
    ::_exit(body());
  }
  int status = 0;
  // A failed fork also yields -1, the same as a killed child.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int inChildWithAddressSpace(long long bytes, const std::function<int()>& body) {
  return runInChild(bytes, body);
}

int inChild(const std::function<int()>& body) { return runInChild(0, body); }

}  // namespace lp::test
