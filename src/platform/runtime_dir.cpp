#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lp {

void ensureRuntimeDir() {
  if (std::getenv("XDG_RUNTIME_DIR")) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/labelprint-runtime-" +
                    std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st;
  // Use it only when it is really ours and private, as Qt itself checks.
  if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 0777) == 0700)
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace lp
