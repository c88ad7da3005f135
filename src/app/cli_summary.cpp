// labelprint summary [--dir DIR] [--project FILE]: start-up as the GUI does it, the summary on
// stdout, clean-up.
#include <cstdio>

#include "app/cli.h"
#include "app/main_controller.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"

namespace lp::cli {
namespace {

int summaryVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  ArgParser args(argv);
  const std::string runDir = args.takeDir(defaultRunDir);
  const std::string project = args.takeProject(runDir);
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError("summary", args.errorText());
  if (!rest.empty()) return usageError("summary", "unexpected argument " + rest.front());

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, nullptr, nullptr);
  controller->setProjectPath(project);
  if (!controller->startUp()) return 1;
  // Every CR LF of the summary becomes LF.
  const std::string& summary = controller->summary();
  std::string text;
  for (size_t i = 0; i < summary.size(); ++i)
    if (!(summary[i] == '\r' && i + 1 < summary.size() && summary[i + 1] == '\n'))
      text += summary[i];
  std::printf("%s\n", text.c_str());
  controller->cleanUp();
  return 0;
}

}  // namespace

Verb summaryVerbInfo() {
  return Verb{&summaryVerb, "summary [--dir DIR] [--project FILE]", kPlaceOptions};
}

}  // namespace lp::cli
