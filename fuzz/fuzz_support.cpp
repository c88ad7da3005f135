/*
 * Sets up each fuzz process: an offscreen Qt application built once, and a temp folder named by
 * the process id, created on first use.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "platform/runtime_dir.h"

namespace lp::fuzz {

void initialise(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ensureRuntimeDir();
  // Made after QT_QPA_PLATFORM is set so it starts offscreen; the static makes later calls reuse
  // this application instead of building another.
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
}

const std::string& scratchDir() {
  static const std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path().string() + "/labelprint-fuzz-" +
                    std::to_string(getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace lp::fuzz
