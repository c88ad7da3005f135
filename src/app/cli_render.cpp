// labelprint render [--dir DIR] [--record N | --label N] [--frame] -o OUT: start-up as the
// program does it, then one label rendered to OUT (.bmp: the picture bytes as returned, .png:
// the same pixels), one pixel per tenth of a millimetre or, with --dpi, as a printer of that
// resolution gets it. Exit 3 when the data record does not exist (nothing written).
#include <cstdio>

#include "app/cli.h"
#include "app/main_controller.h"
#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"
#include "platform/screen.h"
#include "print/print_command.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp::cli {
namespace {

// The verb name that usageError puts into its messages.
constexpr const char* kVerb = "render";

// Start-up as the program does it, then one rendering. With --record, a failed data read exits
// with 1 and a missing record with 3, and nothing is written in either case.
int renderVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  ArgParser args(argv);
  const std::string runDir = args.takeDir(defaultRunDir);
  const std::string projectPath = args.takeProject(runDir);
  const auto record = args.option("--record");
  const auto label = args.option("--label");
  const bool frame = args.flag("--frame");
  const auto dpi = args.option("--dpi");
  const auto out = args.option("-o");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(kVerb, args.errorText());
  if (!rest.empty()) return usageError(kVerb, "unexpected argument " + rest.front());
  if (!out) return usageError(kVerb, "-o OUT is required");
  if (record && label) return usageError(kVerb, "--record and --label exclude each other");
  if (!isPictureOutput(*out)) return usageError(kVerb, "OUT must end in .bmp or .png");
  // The label number, the record number, or 0 when neither option is given. The later check
  // against 1 applies only when one of the two was given.
  const std::optional<int> index = record ? wholeNumber(*record) : label ? wholeNumber(*label) : 0;
  if (!index)
    return usageError(kVerb, record ? "--record needs a number" : "--label needs a number");
  // The default of 254 dpi is ten dots per millimetre (254 / 25.4), which is one pixel per tenth
  // of a millimetre.
  const std::optional<int> dots = dpi ? wholeNumber(*dpi) : 254;
  if (!dots || *dots < 50 || *dots > 2400)
    return usageError(kVerb, "--dpi needs a number from 50 to 2400");
  // Runs after the dpi check, so a bad --dpi is reported before a bad index.
  if ((record || label) && *index < 1)
    return usageError(
        kVerb, std::string(record ? "--record" : "--label") + " needs a number of 1 or more");

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, nullptr, nullptr);
  controller->setProjectPath(projectPath);
  // The one rendering asked for is below; no preview (its messages would come twice).
  controller->previewRenderer = nullptr;
  if (!controller->startUp()) return 1;

  const LabelProject& design = controller->project();
  const LabelRenderer renderer(logicalDpi());
  RenderOptions options;
  options.frame = frame;
  options.index = *index;
  options.dpi = *dots;
  RenderedLabel rendered;
  int rc = 0;
  if (record) {
    // A data source is opened only for --record; --label and the plain rendering draw the design
    // without values.
    auto source = openRecordSource(design.dataSource);
    if (!source) {
      std::fprintf(stderr, "labelprint: %s\n", source.reason().message.c_str());
      return 1;
    }
    const RecordRead read = (*source)->read(*index);
    if (read.status == RecordRead::Status::Failed) {
      std::fprintf(stderr, "labelprint: %s\n", read.reason.message.c_str());
      return 1;
    }
    if (read.status == RecordRead::Status::NoRecord) {
      std::fprintf(stderr, "labelprint: record %d does not exist\n", *index);
      return 3;
    }
    std::vector<LabelProblem> problems;
    // Binding problems are collected here and then put before the renderer's own. That way the
    // stderr lines list binding issues first.
    const LabelValues values = bindRecord(design, read.record, &problems);
    options.record = *index;
    rendered = renderer.renderLabel(design, &values, options);
    rendered.problems.insert(rendered.problems.begin(), problems.begin(), problems.end());
  } else {
    // A null values pointer draws the design as it is, numbered by options.index.
    rendered = renderer.renderLabel(design, nullptr, options);
  }
  for (const std::string& line : problemLines(rendered.problems))
    std::fprintf(stderr, "labelprint: %s\n", line.c_str());
  // The label is always encoded as BMP and handed to writePictureOutput with OUT. A failed write
  // sets exit code 1 but still lets clean-up run.
  if (!writePictureOutput(*out, encodeBmp(rendered.image))) rc = 1;
  controller->cleanUp();
  return rc;
}

const std::string kRenderOptions =
    std::string(kPlaceOptions) +
    "--record N\tfill the bound components from data record N (exit 3 when it does not exist)\n"
    "--label N\tnumber the label as label N of a run (auto-numbers)\n"
    "--frame\tdraw the one-pixel frame of paper labels\n"
    "--dpi N\tdraw as a printer of N dots per inch gets it (default: one pixel per 0.1 mm)\n"
    "-o OUT\tthe picture to write, .bmp or .png\n";

}  // namespace

Verb renderVerbInfo() {
  return Verb{&renderVerb,
              "render [--dir DIR] [--project FILE] [--record N | --label N] [--frame] "
              "[--dpi N] -o OUT",
              kRenderOptions.c_str()};
}

}  // namespace lp::cli
