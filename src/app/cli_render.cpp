// labelprint render [--dir DIR] [--record N | --label N] [--frame] -o OUT: start-up as the
// program does it, then one label rendered to OUT (.bmp: the picture bytes as returned, .png:
// the same pixels). Exit 3 when the data record does not exist (nothing written).
#include <cstdio>

#include "app/cli.h"
#include "app/main_controller.h"
#include "datasource/txt_data_source.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"
#include "platform/screen.h"
#include "render/label_renderer.h"

namespace lp::cli {
namespace {

constexpr const char* kVerb = "render";

int renderVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  ArgParser args(argv);
  const std::string runDir = args.takeDir(defaultRunDir);
  const auto record = args.option("--record");
  const auto label = args.option("--label");
  const bool frame = args.flag("--frame");
  const auto out = args.option("-o");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(kVerb, args.errorText());
  if (!rest.empty()) return usageError(kVerb, "unexpected argument " + rest.front());
  if (!out) return usageError(kVerb, "-o OUT is required");
  if (record && label) return usageError(kVerb, "--record and --label exclude each other");
  if (!isPictureOutput(*out)) return usageError(kVerb, "OUT must end in .bmp or .png");
  const std::optional<int> index = record ? wholeNumber(*record) : label ? wholeNumber(*label) : 0;
  if (!index) return usageError(kVerb, record ? "--record needs a number" : "--label needs a number");

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, nullptr, nullptr);
  // The one rendering asked for is below; no preview (its messages would come twice).
  controller->previewRenderer = nullptr;
  if (!controller->startUp()) return 1;

  TxtDataSource source;
  LabelRenderer renderer(logicalDpi(), &dialogs);
  renderer.recordReader = [&source](int n, LabelProject& p) { return source.applyRecord(n, p); };
  const std::string picture =
      renderer.renderLabel(controller->project(), record ? 1 : 0, *index, frame ? 1 : 0);
  int rc = 0;
  if (picture == kEndMarker) {
    std::fprintf(stderr, "labelprint: record %d does not exist\n", *index);
    rc = 3;
  } else if (!writePictureOutput(*out, picture)) {
    rc = 1;
  }
  controller->cleanUp();
  return rc;
}

VerbRegistrar reg(kVerb, &renderVerb,
                  "render [--dir DIR] [--record N | --label N] [--frame] -o OUT");

}  // namespace
}  // namespace lp::cli
