// The project file container: an ordered list of key / value / text entries, serialised with
// fixed byte separators, optionally zlib-compressed, enciphered with RC4 keyed by a password
// and prefixed with a fixed 10-byte header plus two flag bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/reason.h"

namespace lp {

struct ProjectEntry {
  std::string key;    // GBK, compared exactly
  std::string value;  // payload bytes, may be empty
  std::string text;   // free companion text
  bool operator==(const ProjectEntry&) const = default;
};

class ProjectFile {
 public:
  // "OP268" followed by the five bytes that tell the three marks apart.
  static const std::string& header();
  static const std::string& fieldSeparator();
  static const std::string& recordSeparator();
  // Magic of the compressed block, little-endian 0x033E0F0D.
  static constexpr uint32_t kCompressedMagic = 0x033E0F0D;

  // Sets path, clears the entries and writes an empty file there (replacing one that exists:
  // whoever wants to ask first asks before calling); the reason names the file.
  Status create(const std::string& path);
  // False when an entry with an equal key exists.
  bool add(std::string_view key, std::string_view value, std::string_view text);
  // First entry with an equal key; empty / "" when there is none.
  std::string getValue(std::string_view key) const;
  std::string getText(std::string_view key) const;
  const std::vector<ProjectEntry>& entryList() const { return entries_; }
  size_t count() const { return entries_.size(); }
  // Writes the file at path (replacing it whole, never truncating it first); `out` receives the
  // complete file bytes.
  bool save(bool compress = false, std::string_view password = "", std::string* out = nullptr);
  // Sets the path and writes the file there as save() does; the reason names the file.
  Status saveAs(const std::string& path, bool compress, std::string_view password);
  // Asks the user for the password of a protected file (UTF-8); nullopt when cancelled.
  using PasswordPrompt = std::function<std::optional<std::string>()>;

  // Reads the file at path. A read error, a damaged compressed block (bad magic, stream error,
  // stored length not reached) or a raw length beyond its bound gives its reason, the entries
  // left as they were. When the file is marked protected and `password` is empty, the prompt
  // (if any) is asked; the answer is passed back through `password`.
  Status load(const std::string& path, std::string& password,
              const PasswordPrompt& askPassword = {});

  const std::string& path() const { return path_; }

  // The raw content of entries joined with the separators (no escaping).
  static std::string serialise(const std::vector<ProjectEntry>& entries);
  // Splits raw content into entries (a trailing empty piece is dropped).
  static std::vector<ProjectEntry> parse(std::string_view content);

 private:
  // The complete file; empty when the content is too large to store.
  std::string fileBytes(bool compress, std::string_view password) const;

  std::vector<ProjectEntry> entries_;
  std::string path_;
};

}  // namespace lp
