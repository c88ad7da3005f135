/*
 * Runs a private CUPS scheduler for tests. start() fills a fresh /tmp folder with cupsd
 * configuration and points CUPS_SERVER, CUPS_SERVERROOT, HOME and libcups at its Unix socket. It
 * then spawns cupsd in the foreground, waits until the socket accepts connections, and adds one
 * cups-pdf queue per name through lpadmin. waitForPdfs polls the active job list and the shared
 * output folder. stop(), also run by the destructor, ends cupsd, restores the saved environment,
 * and deletes the per-queue files under /etc/cups and the temporary folder. Because stop() checks
 * pid_ and dir_, it does nothing further on a second call.
 */
#include "cups_server.h"

#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace lp::test {

namespace fs = std::filesystem;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
// A model name handed to lpadmin -m, not a path this code opens.
const char* const kCupsPdfPpd = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The readiness probe: true only when a stream connect to the socket succeeds. addr is
// zero-initialised and strncpy copies at most sun_path minus one byte, so sun_path always ends in
// a zero byte.
bool canConnect(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  ::close(fd);
  return ok;
}

// Records whether the variable was set, so restoreEnv can unset it rather than set it to an empty
// value.
void saveEnv(const char* name, std::string& value, bool& had) {
  const char* v = std::getenv(name);
  had = v != nullptr;
  if (had) value = v;
}

void restoreEnv(const char* name, const std::string& value, bool had) {
  if (had)
    setenv(name, value.c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

PrivateCupsServer::PrivateCupsServer() = default;

PrivateCupsServer::~PrivateCupsServer() { stop(); }

bool PrivateCupsServer::available() { return fs::exists(kCupsd) && fs::exists(kCupsPdfBackend); }

// posix_spawnp searches PATH for argv[0]. The child inherits environ, including the CUPS_SERVER
// that start() has set, so lpadmin talks to the private scheduler. The result is true only for a
// normal exit with status 0.
bool PrivateCupsServer::run(const std::vector<std::string>& argv) const {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool PrivateCupsServer::start(const std::vector<std::string>& queues) {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
  char pattern[] = "/tmp/lp-cups-XXXXXX";
  if (!mkdtemp(pattern)) {
    why_ = "mkdtemp failed";
    return false;
  }
  dir_ = pattern;
  out_ = dir_ + "/out";
  const fs::path d(dir_);
  for (const char* sub : {"spool", "cache", "state", "log", "out", "home"})
    fs::create_directories(d / sub);
  // cupsd runs filters as an unprivileged user: the folders must be reachable for it.
  fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
  // World-writable with the sticky bit, so cups-pdf running as another user can create its files
  // there.
  fs::permissions(d / "out", fs::perms::all | fs::perms::sticky_bit);
  const std::string socket = dir_ + "/cups.sock";
  writeText(d / "cupsd.conf",
            "Listen " + socket +
                "\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // TempDir stays below RequestRoot: elsewhere the PDF filters fail and cups-pdf writes an empty
  // page.
  writeText(d / "cups-files.conf", "ServerRoot " + dir_ + "\nRequestRoot " + dir_ +
                                       "/spool\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
                                       "/state\nErrorLog " + dir_ + "/log/error_log\nAccessLog " +
                                       dir_ + "/log/access_log\nPageLog " + dir_ +
                                       "/log/page_log\nSystemGroup root\n");

  // libcups (also inside Qt), lpadmin and lpstat talk to this scheduler; the default printer is
  // stored in this folder's lpoptions.
  saveEnv("CUPS_SERVER", savedServer_, hadServer_);
  saveEnv("CUPS_SERVERROOT", savedServerRoot_, hadServerRoot_);
  saveEnv("HOME", savedHome_, hadHome_);
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("CUPS_SERVERROOT", dir_.c_str(), 1);
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  // Sets the server for libcups calls in this process as well as through the environment.
  cupsSetServer(socket.c_str());

  std::string conf = dir_ + "/cupsd.conf";
  std::string files = dir_ + "/cups-files.conf";
  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself, and stop() can signal and
  // reap it.
  std::vector<char*> args = {const_cast<char*>(kCupsd),
                             const_cast<char*>("-f"),
                             const_cast<char*>("-c"),
                             conf.data(),
                             const_cast<char*>("-s"),
                             files.data(),
                             nullptr};
  if (posix_spawn(&pid_, kCupsd, nullptr, nullptr, args.data(), environ) != 0) {
    pid_ = -1;
    why_ = "cannot start cupsd";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!canConnect(socket)) {
    // Gives up after 10 s, or at once when waitpid with WNOHANG shows that cupsd has already
    // exited.
    if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      why_ = "cupsd did not come up";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  for (const std::string& queue : queues) {
    // cups-pdf reads its queue's settings from the system folder; the file goes again in stop().
    const std::string pdfConf = "/etc/cups/cups-pdf-" + queue + ".conf";
    writeText(pdfConf, "Out " + out_ + "\nAnonDirName " + out_ + "\nLabel 0\n");
    pdfConfs_.push_back(pdfConf);
    // Each conf path is recorded before lpadmin runs, so stop() removes it even when queue
    // creation fails.
    if (!run({"lpadmin", "-p", queue, "-E", "-v", "cups-pdf:/" + queue, "-m", kCupsPdfPpd})) {
      why_ = "lpadmin failed for " + queue;
      return false;
    }
  }
  return true;
}

void PrivateCupsServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s after SIGTERM, polling every 20 ms. It then sends SIGKILL and waits
    // blocking, so the child is always reaped.
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    restoreEnv("CUPS_SERVER", savedServer_, hadServer_);
    restoreEnv("CUPS_SERVERROOT", savedServerRoot_, hadServerRoot_);
    restoreEnv("HOME", savedHome_, hadHome_);
    cupsSetServer(nullptr);
  }
  for (const auto& conf : pdfConfs_) fs::remove(conf);
  pdfConfs_.clear();
  if (!dir_.empty()) {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing, which matters when stop() runs from
    // the destructor.
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

std::vector<std::string> PrivateCupsServer::waitForPdfs(size_t count, int timeoutSeconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    // Counts active jobs on the default connection, which start() pointed at the private socket.
    // Only the count is used, and the list is freed at once.
    const int pending = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(pending, jobs);
    std::vector<fs::directory_entry> files;
    for (const auto& e : fs::directory_iterator(out_))
      if (e.path().extension() == ".pdf" && e.file_size() > 0) files.push_back(e);
    if (pending == 0 && files.size() >= count) {
      // Output names are not predictable: order by time of writing.
      std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.last_write_time() < b.last_write_time();
      });
      std::vector<std::string> paths;
      for (const auto& f : files) paths.push_back(f.path().string());
      return paths;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Returns an empty list on timeout; the callers' size assertions then fail.
  return {};
}

}  // namespace lp::test
