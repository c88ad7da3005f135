// The temp folder of one running instance: <run dir>/temp/<pid>-<random>/. Several instances may
// share a run directory; each keeps its extracted fonts and pictures in a folder of its own,
// holds a lock on it while it runs and removes only that folder at the end. A folder whose lock
// nobody holds belongs to an instance that has ended without cleaning up and is removed when the
// next instance starts.
#pragma once

#include <string>

#include "common/reason.h"

namespace lp {

class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();  // remove()

  // Removes stale folders of ended instances, then makes and locks this instance's folder.
  // A run directory that cannot be written is a reason naming it.
  static Result<TempFolder> create(const std::string& runDir);

  // "" once removed or when never made.
  const std::string& path() const { return path_; }
  // Removes the folder with everything in it, and <run dir>/temp/ when no other instance has a
  // folder there. Harmless twice.
  void remove();

 private:
  std::string parent_;  // <run dir>/temp
  std::string path_;
  int lockFd_ = -1;
};

// <run dir>/temp, the parent of the instances' folders.
std::string tempParentFolder(const std::string& runDir);

}  // namespace lp
