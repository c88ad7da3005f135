// loadProject and the bounds of a label project.
#include "project/project_loader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/limits.h"

namespace lp {

// Removes each listed path from the registry, then empties the list, so a second call finds
// nothing to remove.
void unregisterFonts(FontRegistry& fonts, std::vector<std::string>& registeredFonts) {
  for (const auto& path : registeredFonts) fonts.removeFont(path);
  registeredFonts.clear();
}

std::string checkBounds(const LabelProject& p) {
  using namespace limits;
  // Each side may range from minus to plus the bound; the area test runs only when both sides have
  // passed, because || stops at the first failure.
  auto side = [](int64_t v) { return v >= -kMaxLabelSide && v <= kMaxLabelSide; };
  auto area = [](int64_t w, int64_t h) { return std::abs(w * h) <= kMaxLabelPixels; };
  auto position = [](int64_t v) {
    return v >= -kMaxComponentPosition && v <= kMaxComponentPosition;
  };
  const std::string bounds = "（每边不超过 " + std::to_string(kMaxLabelSide / 10) +
                             " 毫米，面积不超过 " + std::to_string(kMaxLabelPixels) +
                             " 个0.1毫米见方的点）";
  // The label is checked first; the first value out of range, label or component, ends the check
  // with its message.
  if (!side(p.labelWidth) || !side(p.labelLength) || !area(p.labelWidth, p.labelLength))
    return "标签尺寸 " + std::to_string(p.labelLength) + " x " + std::to_string(p.labelWidth) +
           "（0.1毫米）超出上限" + bounds;
  // Summed in 64 bits over all Picture components, and compared only after every component has
  // passed its own checks.
  int64_t picturePixels = 0;
  for (const auto& c : p.components) {
    if (c.kindCode() == ComponentKind::Picture)
      picturePixels += std::abs(int64_t{c.width} * c.height);
    if (!side(c.width) || !side(c.height) || !area(c.width, c.height))
      return "组件 com" + std::to_string(c.number) + " 的尺寸 " + std::to_string(c.width) + " x " +
             std::to_string(c.height) + " 超出上限" + bounds;
    if (!position(c.left) || !position(c.top))
      return "组件 com" + std::to_string(c.number) + " 的位置 " + std::to_string(c.left) + ", " +
             std::to_string(c.top) + " 超出上限（距标签原点不超过 " +
             std::to_string(kMaxComponentPosition / 10) + " 毫米）";
  }
  // Every Picture component keeps its fitted picture: their areas together are bounded too.
  if (picturePixels > kMaxPicturePixels)
    return "图片框的面积合计 " + std::to_string(picturePixels) + " 个点超出上限（" +
           std::to_string(kMaxPicturePixels) + "）";
  return {};
}

Status loadProject(const std::string& path, ProjectFile& file, LabelProject& project,
                   LoadContext& context) {
  if (!fileExists(path)) return Reason{"项目文件不存在：" + path};
  std::string password = kProjectPassword;
  if (Status loaded = file.load(path, password, context.askPassword); !loaded) return loaded;
  const ProjectValues values(file);

  // Embedded fonts. A reload finds the files of the last load in the folder: they go first.
  const int64_t fontCount = values.count(kFontCountKey);
  // The old fonts are unregistered before their files are deleted from the temp folder below;
  // errors while listing or removing go to ec and are ignored.
  unregisterFonts(context.fonts, context.registeredFonts);
  const std::string& temp = context.tempDir;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec))
    std::filesystem::remove_all(entry.path(), ec);
  // Fonts are numbered from 1: a count of 2 writes font1.ttf and font2.ttf, and a count of zero or
  // below writes none.
  for (int64_t i = 1; i <= fontCount; ++i) {
    const std::string fontPath = temp + "/font" + std::to_string(i) + ".ttf";
    // On a failed write, the files written so far are deleted and the list emptied; none of them
    // has been registered yet.
    if (!writeFile(fontPath, values.raw(fontKey(i)))) {
      for (const auto& written : context.registeredFonts) std::filesystem::remove(written, ec);
      context.registeredFonts.clear();
      return Reason{"无法写入文件：" + fontPath};
    }
    context.registeredFonts.push_back(fontPath);
  }

  // The project is built in a local object, so `project` is untouched on every failure path.
  LabelProject p;
  values.readFields(p);
  const int64_t componentCount = values.count(kComponentCountKey);
  for (int64_t i = 1; i <= componentCount; ++i) {
    // Components are keyed from 1 as well; one that parseComponent rejects is skipped and the rest
    // still load.
    auto component = parseComponent(values.gbk(componentKey(i)), i);
    if (component) p.components.push_back(std::move(*component));
  }
  // Sizes are checked before anything is drawn or allocated for them.
  if (const std::string wrong = checkBounds(p); !wrong.empty()) {
    // The font files stay in the temp folder; the next load's clean-up of that folder deletes
    // them.
    context.registeredFonts.clear();  // written, not yet registered
    return Reason{"标签项目不受支持：" + wrong};
  }
  // Fonts are registered only once the bounds have passed, and before the prepare hook runs.
  for (const auto& fontPath : context.registeredFonts) context.fonts.addFont(fontPath);
  if (context.prepare) context.prepare(p.components, file);
  project = std::move(p);
  return ok();
}

}  // namespace lp
