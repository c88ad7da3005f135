// labelprint pack [--lossy] DESC.json -o FILE.vlb: writes a project file from its JSON
// description; --lossy lets characters GBK cannot store become "?".
#include <cstdio>

#include "app/cli.h"
#include "app/project_json.h"

namespace lp::cli {
namespace {

int packVerb(const std::vector<std::string>& argv, const std::string&) {
  ArgParser args(argv);
  const auto out = args.option("-o");
  app::PackOptions options;
  options.lossy = args.flag("--lossy");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError("pack", args.errorText());
  if (!out || rest.size() != 1) return usageError("pack", "need DESC.json and -o FILE.vlb");
  const std::string error = app::packProject(rest[0], *out, options);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

Verb packVerbInfo() {
  return Verb{&packVerb, "pack [--lossy] DESC.json -o FILE.vlb",
              "DESC.json\tthe JSON description of the project\n"
              "-o FILE.vlb\tthe project file to write (replaced only when complete)\n"
              "--lossy\tstore characters GBK cannot hold as \"?\" instead of refusing them\n"};
}

}  // namespace lp::cli
