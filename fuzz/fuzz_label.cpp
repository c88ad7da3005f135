// A whole label from an untrusted project: the fuzzer's input is the project's plain key=value
// lines (one per line; the values are enciphered as the project file stores them), written as
// a project file, loaded with its fonts, components and pictures, and drawn twice (preview and
// label 3 with the frame). Labels and components are capped at a size a label printer can
// print, so that the fuzzer looks for faults rather than for big allocations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files.h"
#include "fuzz_support.h"
#include "platform/font_registry.h"
#include "project/project_loader.h"
#include "render/component_drawing.h"
#include "render/label_renderer.h"

namespace {

class NoFonts : public lp::FontRegistry {
 public:
  bool addFont(const std::string&) override { return true; }
  bool removeFont(const std::string&) override { return true; }
};

constexpr int kMaxSide = 3000;  // 30 cm at one pixel per tenth of a millimetre

}  // namespace

// LP_FUZZ_SEED=<project file> prints that project as an input of this fuzzer and exits: the way
// to turn real projects into a starting corpus.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lp::fuzz::initialise(argc, argv);
  if (const char* seed = std::getenv("LP_FUZZ_SEED")) {
    lp::ProjectFile file;
    std::string password(lp::kProjectPassword);
    if (!file.load(seed, password).ok()) std::exit(1);
    for (const auto& e : file.entryList()) {
      std::string value = lp::decodeValue(e.value);
      // Fonts and pictures are too big for a starting point.
      if (value.find('\n') != std::string::npos || value.size() > 4000) continue;
      fwrite(e.key.data(), 1, e.key.size(), stdout);
      fputc('=', stdout);
      fwrite(value.data(), 1, value.size(), stdout);
      fputc('\n', stdout);
    }
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string runDir = lp::fuzz::scratchDir();
  const std::string path = runDir + "/label.vlb";
  std::remove(path.c_str());
  lp::ProjectFile file;
  if (!file.create(path).ok()) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    file.add(line.substr(0, eq), lp::encodeValue(line.substr(eq + 1)), "");
  }
  if (!file.save(false, lp::kProjectPassword)) return 0;

  NoFonts fonts;
  std::vector<std::string> registered;
  const std::string tempDir = runDir + "/temp";
  lp::createFolders(tempDir);
  lp::LoadContext context{
      runDir,
      tempDir,
      {},
      fonts,
      registered,
      [&](std::vector<lp::LabelComponent>& components, const lp::ProjectFile& f) {
        for (auto& c : components) {
          c.width = std::clamp(c.width, -kMaxSide, kMaxSide);
          c.height = std::clamp(c.height, -kMaxSide, kMaxSide);
        }
        lp::prepareComponents(components, f);
      }};
  lp::ProjectFile loaded;
  lp::LabelProject project;
  if (!lp::loadProject(path, loaded, project, context).ok()) return 0;
  if (project.labelWidth > kMaxSide || project.labelLength > kMaxSide) return 0;
  for (auto& c : project.components) {
    c.width = std::clamp(c.width, -kMaxSide, kMaxSide);
    c.height = std::clamp(c.height, -kMaxSide, kMaxSide);
  }
  const lp::LabelRenderer renderer(96);
  lp::RenderOptions options;
  (void)renderer.renderLabel(project, nullptr, options);
  options.index = 3;
  options.frame = true;
  (void)renderer.renderLabel(project, nullptr, options);
  return 0;
}
