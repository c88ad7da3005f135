// Command-line verbs of labelprint. Each verb lives in its own cli_<verb>.cpp; cli.cpp holds
// the table of them, and main() dispatches on the first argument.
// Exit codes: 0 success, 1 failure (message on stderr), 2 usage error; verbs may add their own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lp::cli {

// args: everything after the verb. runDir: the folder of the executable (a verb's --dir
// option overrides it; see ArgParser::takeDir).
using VerbFn = int (*)(const std::vector<std::string>& args, const std::string& defaultRunDir);

struct Verb {
  VerbFn fn;
  std::string usage;  // one line, shown by "labelprint --help"
  // "labelprint VERB --help": one line per option, "OPTION\tWHAT IT DOES", lines separated by
  // "\n". Empty: the usage line is all there is.
  std::string options;
};

// The verbs, one per cli_<verb>.cpp.
Verb barcodeVerbInfo();
Verb packVerbInfo();
Verb printVerbInfo();
Verb checkVerbInfo();
Verb qrVerbInfo();
Verb renderVerbInfo();
Verb summaryVerbInfo();
Verb unpackVerbInfo();

// The table of verbs by name.
const std::map<std::string, Verb>& verbs();

// The help of one verb: its usage line and its options, one per line, aligned.
std::string verbHelp(const std::string& name);

// The option lines of the options every verb that opens the project shares, for the options
// text of a verb.
inline constexpr const char* kPlaceOptions =
    "--dir DIR\tthe run directory (symbol library ICOFont/, temp/); default: the program's folder\n"
    "--project FILE\tthe project file to open; default: <run dir>/VLB/VLB.vlb\n";

// Minimal option scanner: options may come before or after positional arguments.
class ArgParser {
 public:
  explicit ArgParser(std::vector<std::string> args) : args_(std::move(args)) {}
  // Removes "--name" and returns true if present.
  bool flag(const std::string& name);
  // Removes "--name VALUE" (or "--name=VALUE"); nullopt if absent. Sets error() if the value is
  // missing.
  std::optional<std::string> option(const std::string& name);
  // The run directory: --dir or the default.
  std::string takeDir(const std::string& defaultRunDir) {
    return option("--dir").value_or(defaultRunDir);
  }
  // The project file: --project FILE (made absolute against the working folder) or
  // <runDir>/VLB/VLB.vlb. The symbol library and temp folder stay those of the run directory.
  std::string takeProject(const std::string& runDir);
  // What is left; an unknown "--option" among it sets error().
  std::vector<std::string> positional();
  bool error() const { return error_; }
  const std::string& errorText() const { return errorText_; }

 private:
  std::vector<std::string> args_;
  bool error_ = false;
  std::string errorText_;
};

// A whole decimal number (the complete text, optional sign); nullopt otherwise.
std::optional<int> wholeNumber(const std::string& text);

// True when OUT names a picture file the verbs write: ".bmp" or ".png".
bool isPictureOutput(const std::string& path);

// Writes BMP picture bytes to OUT: as they are for ".bmp", a PNG of the same pixels for ".png".
// On failure prints "labelprint: cannot write OUT" and returns false.
bool writePictureOutput(const std::string& path, const std::string& bmp);

// Prints "labelprint: <text>" and the usage of `verb` on stderr; returns 2.
int usageError(const std::string& verb, const std::string& text);

// The GUI: defined in gui_main.cpp.
int runGui(int argc, char** argv, const std::string& runDir);

}  // namespace lp::cli
