// Project location and the summary text of the main window.
#include "project/startup.h"

#include <charconv>


namespace lp {
namespace {

// "%.13g": at most 13 significant digits, no trailing zeros. to_chars always writes the "C"
// locale's decimal point; snprintf would follow the user's locale, which the GUI toolkit
// installs at start-up, and write "12,5" in many of them.
std::string shortNumber(double v) {
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 13);
  return std::string(buf, result.ptr);
}

}  // namespace

std::string projectPath(const std::string& runDir) { return runDir + "/VLB/VLB.vlb"; }

namespace {

// A database connection text may carry "password=..." (when the password box is empty): the
// summary shows "password=***" instead.
std::string withoutPassword(std::string text) {
  for (size_t at = text.find("password="); at != std::string::npos;
       at = text.find("password=", at + 1)) {
    if (at > 0 && text[at - 1] != ' ') continue;
    const size_t begin = at + 9;
    size_t end = begin;
    if (end < text.size() && text[end] == '\'') {
      end = text.find('\'', end + 1);
      end = end == std::string::npos ? text.size() : end + 1;
    } else {
      while (end < text.size() && text[end] != ' ') ++end;
    }
    text.replace(begin, end - begin, "***");
  }
  return text;
}

}  // namespace

std::string summaryText(const LabelProject& project, const std::string& runDir) {
  const DataSource& ds = project.dataSource;
  const bool none = ds.sourceFile.empty() && ds.sourceType == 0;
  const std::string batch = none ? "否" : "是";
  const std::string source = none ? "<未设置>" : withoutPassword(ds.sourceFile);
  return "名称：" + project.name + "\r\n\r\n尺寸：" +
         shortNumber(project.labelLength / 10.0) + " x " + shortNumber(project.labelWidth / 10.0) +
         "毫米\r\n\r\n创建日期：" + project.createdAt + "\r\n\r\n批量标签：" + batch +
         "\r\n\r\n数据源：" + source + "\r\n\r\n路径：" + projectPath(runDir);
}

}  // namespace lp
