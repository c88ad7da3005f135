// The project file container from untrusted bytes: header, password, RC4, the compressed block
// and the splitting into entries. Also checks that what was read writes back to the same
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/files.h"
#include "fuzz_support.h"
#include "project/project_file.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lp::fuzz::initialise(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = lp::fuzz::scratchDir() + "/project.vlb";
  lp::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  lp::ProjectFile file;
  std::string password;
  if (!file.load(path, password, [] { return std::optional<std::string>("pw"); }).ok()) return 0;
  // What was read writes back to the same entries, unless a field holds a separator (which
  // the format cannot carry) or the last entry is empty (a trailing empty piece is dropped).
  const auto& entries = file.entryList();
  bool carriable = true;
  for (const auto& e : entries)
    for (const std::string* field : {&e.key, &e.value, &e.text})
      for (const std::string* sep :
           {&lp::ProjectFile::fieldSeparator(), &lp::ProjectFile::recordSeparator()})
        carriable &= field->find(*sep) == std::string::npos;
  if (carriable && lp::ProjectFile::parse(lp::ProjectFile::serialise(entries)) != entries)
    std::abort();
  return 0;
}
