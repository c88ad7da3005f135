// labelprint unpack FILE.vlb -o DESC.json: writes the JSON description of a project file.
#include <cstdio>

#include "app/cli.h"
#include "app/project_json.h"

namespace lp::cli {
namespace {

// Needs exactly one positional FILE.vlb and -o. unpackProject returns an empty text on success;
// any other text is its error message, which goes to stderr with exit code 1.
int unpackVerb(const std::vector<std::string>& argv, const std::string&) {
  ArgParser args(argv);
  const auto out = args.option("-o");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError("unpack", args.errorText());
  if (!out || rest.size() != 1) return usageError("unpack", "need FILE.vlb and -o DESC.json");
  const std::string error = app::unpackProject(rest[0], *out);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Verb unpackVerbInfo() {
  return Verb{
      &unpackVerb, "unpack FILE.vlb -o DESC.json",
      "FILE.vlb\tthe project file to read\n"
      "-o DESC.json\tthe JSON description to write; fonts and pictures go to DESC.files/\n"};
}

}  // namespace lp::cli
