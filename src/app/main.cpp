// Entry point: the GUI without a verb, otherwise one command-line verb.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/runtime_dir.h"

namespace {

// Resolves the running binary through /proc/self/exe. If that link cannot be read, argv0 is made
// absolute against the current directory instead. The run directory is the folder that holds the
// binary.
std::string executableDir(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path().string();
}

void printHelp() {
  std::printf("usage: labelprint [--dir DIR] [--project FILE]   start the program\n");
  for (const auto& [name, verb] : lp::cli::verbs())
    std::printf("       labelprint %s\n", verb.usage.c_str());
  std::printf("\"labelprint VERB --help\" lists the options of a verb.\n");
}

}  // namespace

int main(int argc, char** argv) {
  lp::ensureRuntimeDir();
  std::string runDir = executableDir(argv[0]);
  if (argc > 1) {
    std::string first = argv[1];
    if (first == "--help" || first == "-h") {
      printHelp();
      return 0;
    }
    // A first argument that names a registered verb runs that verb. A first argument that starts
    // with "--" falls through to the GUI, whose own parser judges it.
    auto it = lp::cli::verbs().find(first);
    if (it != lp::cli::verbs().end()) {
      // A --help or -h anywhere after the verb prints that verb's help and exits 0 without running
      // it.
      for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
          std::fputs(lp::cli::verbHelp(first).c_str(), stdout);
          return 0;
        }
      }
      // Verbs draw text and pictures but show no window.
      if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
      // The application object is made before the verb runs, because the verbs draw text and
      // pictures. A QT_QPA_PLATFORM the user already set is kept.
      QGuiApplication app(argc, argv);
      // The verb gets only the words after its name: "labelprint VERB x y" passes {"x", "y"}.
      std::vector<std::string> args(argv + 2, argv + argc);
      return it->second.fn(args, runDir);
    }
    // An unknown bare word ends with exit code 2 and the general help.
    if (first.rfind("--", 0) != 0) {
      std::fprintf(stderr, "labelprint: unknown verb %s\n", first.c_str());
      printHelp();
      return 2;
    }
  }
  return lp::cli::runGui(argc, argv, runDir);
}
