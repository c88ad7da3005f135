/*
 * Shared pieces of the command-line verbs: the name-to-verb table, an option scanner that removes
 * each option from the argument list as it is read so what remains is positional, a whole-number
 * reader, picture output as BMP or PNG, and help and usage texts. A verb takes its options first
 * and calls positional() last, since only then can a leftover "--" word be reported as unknown.
 */
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "common/files.h"
#include "project/startup.h"
#include "render/image_codecs.h"

namespace lp::cli {

// A function-local static, built on the first call.
const std::map<std::string, Verb>& verbs() {
  static const std::map<std::string, Verb> table = {
      {"barcode", barcodeVerbInfo()}, {"pack", packVerbInfo()},     {"print", printVerbInfo()},
      {"check", checkVerbInfo()},     {"qr", qrVerbInfo()},         {"render", renderVerbInfo()},
      {"summary", summaryVerbInfo()}, {"unpack", unpackVerbInfo()},
  };
  return table;
}

// Removes only the first match; a repeated flag stays behind for positional() to report as
// unknown.
bool ArgParser::flag(const std::string& name) {
  for (auto it = args_.begin(); it != args_.end(); ++it) {
    if (*it == name) {
      args_.erase(it);
      return true;
    }
  }
  return false;
}

// Takes the first "--name VALUE" or "--name=VALUE" in argument order; a trailing "--name" with no
// word after it is removed alone and sets the error.
std::optional<std::string> ArgParser::option(const std::string& name) {
  for (auto it = args_.begin(); it != args_.end(); ++it) {
    if (*it == name) {
      if (it + 1 == args_.end()) {
        error_ = true;
        errorText_ = name + " needs a value";
        args_.erase(it);
        return std::nullopt;
      }
      std::string v = *(it + 1);
      args_.erase(it, it + 2);
      return v;
    }
    // A prefix match on "name=", e.g. "--dir=/tmp" gives "/tmp", while "--dirx" does not match.
    if (it->rfind(name + "=", 0) == 0) {
      std::string v = it->substr(name.size() + 1);
      args_.erase(it);
      return v;
    }
  }
  return std::nullopt;
}

std::string ArgParser::takeProject(const std::string& runDir) {
  const auto given = option("--project");
  if (!given) return projectPath(runDir);
  if (given->empty()) {
    error_ = true;
    errorText_ = "--project needs a file name";
    return projectPath(runDir);
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(*given, ec);
  // When making it absolute fails the path is returned as given; otherwise it is normalised, e.g.
  // "a/../b.vlb" in /home becomes "/home/b.vlb".
  return ec ? *given : absolute.lexically_normal().string();
}

std::vector<std::string> ArgParser::positional() {
  for (const auto& a : args_) {
    // A bare "--" and single-dash words such as "-o" are kept as positional, not errors.
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      error_ = true;
      errorText_ = "unknown option " + a;
    }
  }
  return args_;
}

std::optional<int> wholeNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading '+'; accept it as people type it.
  const char* begin =
      text.size() > 1 && text[0] == '+' && text[1] != '-' ? text.data() + 1 : text.data();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // Rejects overflow (result_out_of_range), trailing characters as in "12a", and empty text.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

namespace {
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

bool isPictureOutput(const std::string& path) {
  return endsWith(path, ".bmp") || endsWith(path, ".png");
}

bool writePictureOutput(const std::string& path, const std::string& bmp) {
  // For ".png" the BMP is decoded and encoded again; an empty result ends in the message below.
  const std::string bytes = endsWith(path, ".png") ? encodePng(decodeImage(bmp)) : bmp;
  // Nothing to write is not a write error: the picture could not be made (too large for its
  // format, or not drawn at all), and nothing is written.
  if (bytes.empty()) {
    std::fprintf(stderr, "labelprint: no picture for %s: it could not be drawn or encoded\n",
                 path.c_str());
    return false;
  }
  if (!writeFile(path, bytes)) {
    std::fprintf(stderr, "labelprint: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string verbHelp(const std::string& name) {
  auto it = verbs().find(name);
  if (it == verbs().end()) return {};
  std::string help = "usage: labelprint " + it->second.usage + "\n";
  // Split "OPTION\tTEXT" lines and align the texts in one column.
  std::vector<std::pair<std::string, std::string>> lines;
  size_t width = 0;
  const std::string& options = it->second.options;
  size_t start = 0;
  while (start < options.size()) {
    size_t end = options.find('\n', start);
    if (end == std::string::npos) end = options.size();
    const std::string line = options.substr(start, end - start);
    // A line without a tab is an option with no text; empty lines, such as the one after the final
    // "\n", are skipped.
    const size_t tab = line.find('\t');
    if (!line.empty()) {
      lines.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
      width = std::max(width, lines.back().first.size());
    }
    start = end + 1;
  }
  if (!lines.empty()) help += "options:\n";
  for (const auto& [option, text] : lines)
    help += "  " + option + std::string(width - option.size() + 2, ' ') + text + "\n";
  return help;
}

int usageError(const std::string& verb, const std::string& text) {
  std::fprintf(stderr, "labelprint: %s\n", text.c_str());
  auto it = verbs().find(verb);
  // The usage line is printed only for a known verb; 2 is the usage-error exit code.
  if (it != verbs().end()) std::fprintf(stderr, "usage: labelprint %s\n", it->second.usage.c_str());
  return 2;
}

}  // namespace lp::cli
