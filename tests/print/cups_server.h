// A private CUPS scheduler for tests: its own configuration folder and socket, cups-pdf
// queues writing into a folder of its own. Started by start(), stopped by its PID in stop() or
// the destructor. libcups, the lp tools and Qt in this process talk to it through CUPS_SERVER;
// the default-printer choice lands in the folder's lpoptions.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lp::test {

class PrivateCupsServer {
 public:
  PrivateCupsServer();
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  // Whether cupsd and the cups-pdf backend are installed.
  static bool available();
  // Starts cupsd and adds one cups-pdf queue per name; false (with why()) when it fails.
  bool start(const std::vector<std::string>& queues);
  void stop();

  const std::string& why() const { return why_; }
  const std::string& folder() const { return dir_; }
  const std::string& outputFolder() const { return out_; }
  pid_t pid() const { return pid_; }

  // Waits until the scheduler has no pending jobs and `count` PDF files exist in the output
  // folder; the files, oldest first. Empty on time-out.
  std::vector<std::string> waitForPdfs(size_t count, int timeoutSeconds = 60) const;

 private:
  bool run(const std::vector<std::string>& argv) const;

  std::string dir_;
  std::string out_;
  std::vector<std::string> pdfConfs_;
  pid_t pid_ = -1;
  std::string why_;
  std::string savedServer_, savedServerRoot_, savedHome_;
  bool hadServer_ = false, hadServerRoot_ = false, hadHome_ = false;
};

}  // namespace lp::test
