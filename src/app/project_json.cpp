// Conversion between the JSON description and the project file.
#include "app/project_json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "common/files.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "common/text_utils.h"
#include "project/component_record.h"
#include "project/label_project.h"
#include "project/project_file.h"
#include "project/project_keys.h"
#include "project/project_loader.h"

namespace lp::app {
namespace fs = std::filesystem;
namespace {

// QString to a UTF-8 std::string.
std::string s(const QString& text) { return text.toUtf8().toStdString(); }

// Reads JSON values into project-file texts, resolving paths against the JSON file's folder.
class Reader {
 public:
  // Errors go through fail, which keeps only the first message, so reading goes on and pack
  // reports the earliest problem. base is the JSON file's folder; lossy allows "?" for characters
  // GBK cannot store.
  Reader(fs::path base, bool lossy) : base_(std::move(base)), lossy_(lossy) {}
  std::string error;
  std::vector<std::string> inputs;  // every file read, to refuse writing over one of them

  // A text field: a string, or { "file": "relative/path" } for the absolute path of a file.
  std::string text(const QJsonValue& v, const std::string& where) {
    // An absent or null value is an empty text.
    if (v.isUndefined() || v.isNull()) return {};
    if (v.isString()) return storable(s(v.toString()), where);
    // The object form is accepted only with exactly one key, "file", holding a string. {"file":
    // "a.png", "x": 1} fails.
    if (v.isObject() && v.toObject().value("file").isString() && v.toObject().size() == 1)
      return storable(fs::absolute(path(v.toObject().value("file"))).lexically_normal().string(),
                      where);
    fail(where + ": expected a text or {\"file\": ...}");
    return {};
  }
  // The text as the project file will hold it: a character GBK cannot store fails, unless
  // --lossy lets it become "?".
  std::string storable(const std::string& utf8, const std::string& where) {
    // utf8ToGbk reports whether any character had to be replaced.
    bool replaced = false;
    std::string gbk = utf8ToGbk(utf8, replaced);
    // A fully storable text is kept as the UTF-8 it was given.
    if (!replaced) return utf8;
    if (!lossy_)
      fail(where + ": \"" + utf8 +
           "\" holds characters GBK cannot store (pack --lossy writes "
           "them as \"?\")");
    // With --lossy the text is the GBK form read back to UTF-8, so it already shows the "?" the
    // file will hold.
    return gbkToUtf8(gbk);
  }
  std::string integer(const QJsonValue& v, const std::string& where) {
    // Absent or null reads as "0"; true and false read as "1" and "0".
    if (v.isUndefined() || v.isNull()) return "0";
    if (v.isBool()) return v.toBool() ? "1" : "0";
    if (v.isDouble()) {
      double d = v.toDouble();
      // Only whole numbers within the int32 range are accepted, and the range check comes before
      // the cast. -7 gives "-7", while 3.5 and 2147483648 fail.
      if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<int32_t>(d))
        return std::to_string(static_cast<int32_t>(d));
    }
    fail(where + ": expected a 32-bit integer");
    return "0";
  }
  // A relative path is joined onto the JSON file's folder. By std::filesystem's operator/, an
  // absolute path replaces that folder.
  fs::path path(const QJsonValue& v) const { return base_ / fs::path(s(v.toString())); }
  std::string fileBytes(const QJsonValue& v, const std::string& where, int64_t maxBytes) {
    if (!v.isString()) {
      fail(where + ": expected a file path");
      return {};
    }
    const std::string file = path(v).string();
    // Recorded before reading, so the refusal to write over an input also covers files that failed
    // to read.
    inputs.push_back(file);
    auto bytes = readRegularFile(file, maxBytes);
    if (!bytes) {
      fail(where + ": " + bytes.reason().message);
      return {};
    }
    return std::move(bytes).value();
  }
  // Every key of the object must be one of `known`.
  void onlyKnownKeys(const QJsonValue& v, const std::vector<std::string>& known,
                     const std::string& where) {
    // An absent value passes. A non-object fails, and each unknown key is reported, though only
    // the first error is kept.
    if (v.isUndefined()) return;
    if (!v.isObject()) {
      fail(where + ": expected an object");
      return;
    }
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      if (std::find(known.begin(), known.end(), s(it.key())) == known.end())
        fail(where + ": unknown key \"" + s(it.key()) + "\"");
  }
  void fail(const std::string& why) {
    // The first error wins; later ones are dropped.
    if (error.empty()) error = why;
  }

 private:
  fs::path base_;
  bool lossy_;
};

bool isTextField(RecordField f) { return recordFieldType(f) == FieldType::Text; }

// The component's record as the project file holds it (GBK).
std::string componentRecord(const QJsonObject& o, int index, Reader& r) {
  const std::string where = "component " + std::to_string(index);
  // A "record" key takes the raw record text, converted to GBK. The other keys of the object are
  // not read.
  if (o.contains("record")) return utf8ToGbk(r.text(o.value("record"), where + ".record"));
  const std::string kindName = s(o.value("kind").toString());
  // 0 means the kind name is unknown.
  const int32_t kind = kindFromJsonName(kindName);
  if (kind == 0) {
    r.fail(where + ": unknown kind \"" + kindName + "\"");
    return {};
  }
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string name = s(it.key());
    const auto layout = recordLayout(kind);
    // Every key but "kind" must name a field in this kind's record layout.
    if (name != "kind" && std::none_of(layout.begin(), layout.end(),
                                       [&](RecordField f) { return name == recordFieldName(f); }))
      r.fail(where + ": " + kindName + " has no field \"" + name + "\"");
  }
  LabelComponent c;
  c.kind = kind;
  for (RecordField f : recordLayout(kind)) {
    const QJsonValue v = o.value(recordFieldName(f));
    // Missing fields keep the LabelComponent defaults.
    if (v.isUndefined()) continue;
    const std::string fieldWhere = where + "." + recordFieldName(f);
    // Text fields go through text(); the others through integer(), so a bool becomes "1" or "0".
    setRecordField(c, f, isTextField(f) ? r.text(v, fieldWhere) : r.integer(v, fieldWhere));
  }
  std::string record = formatComponent(c);
  // formatComponent returns an empty record when a text cannot be put into it.
  if (record.empty()) r.fail(where + ": a text holds \"|\" or cannot be stored in a record");
  return record;
}

// The extension a picture or font file gets when unpacked, from its first bytes.
std::string extensionOf(std::string_view bytes, bool font) {
  // A font starting with the tag "OTTO" is .otf; any other is .ttf.
  if (font) return bytes.substr(0, 4) == "OTTO" ? ".otf" : ".ttf";
  // substr clamps to the string's length, so a file shorter than the tested prefix just fails the
  // comparison.
  if (bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ".png";
  if (bytes.substr(0, 3) == "\xFF\xD8\xFF") return ".jpg";
  if (bytes.substr(0, 2) == "BM") return ".bmp";
  if (bytes.substr(0, 4) == "GIF8") return ".gif";
  return ".dat";
}

// JSON written with its keys in the order of the description's documentation (QJsonObject
// would sort them).
struct JsonValue {
  // Object is the default kind, so JsonValue() is an empty object ready for add.
  enum class Kind { Text, Integer, Bool, Array, Object } kind = Kind::Object;
  std::string text;
  int64_t integer = 0;
  std::vector<JsonValue> items;
  // Object members as two lists: a pair would need JsonValue complete here.
  std::vector<std::string> keys;
  std::vector<JsonValue> values;

  static JsonValue of(std::string t) {
    JsonValue v;
    v.kind = Kind::Text;
    v.text = std::move(t);
    return v;
  }
  static JsonValue of(int64_t i) {
    JsonValue v;
    v.kind = Kind::Integer;
    v.integer = i;
    return v;
  }
  static JsonValue of(bool b) {
    JsonValue v;
    v.kind = Kind::Bool;
    // A bool is kept in integer as 0 or 1.
    v.integer = b;
    return v;
  }
  static JsonValue array() {
    JsonValue v;
    v.kind = Kind::Array;
    return v;
  }
  // Returns *this so calls can be chained: JsonValue().add(...).add(...).
  JsonValue& add(std::string key, JsonValue value) {
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
    return *this;
  }
};

void writeJsonText(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void writeJson(std::string& out, const JsonValue& v, int depth) {
  // The indent is for the children at depth+1; the closing bracket sits two spaces to the left. At
  // depth 0, members are indented 2 and the brace sits at column 0.
  const std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
  switch (v.kind) {
    case JsonValue::Kind::Text:
      writeJsonText(out, v.text);
      return;
    case JsonValue::Kind::Integer:
      out += std::to_string(v.integer);
      return;
    case JsonValue::Kind::Bool:
      out += v.integer ? "true" : "false";
      return;
    case JsonValue::Kind::Array:
      if (v.items.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (size_t i = 0; i < v.items.size(); ++i) {
        out += indent;
        writeJson(out, v.items[i], depth + 1);
        // Every item but the last gets a trailing comma.
        out += i + 1 < v.items.size() ? ",\n" : "\n";
      }
      out += std::string(indent.size() - 2, ' ') + "]";
      return;
    case JsonValue::Kind::Object:
      if (v.keys.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      for (size_t i = 0; i < v.keys.size(); ++i) {
        out += indent;
        writeJsonText(out, v.keys[i]);
        out += ": ";
        writeJson(out, v.values[i], depth + 1);
        out += i + 1 < v.keys.size() ? ",\n" : "\n";
      }
      out += std::string(indent.size() - 2, ' ') + "}";
      return;
  }
}

// A stored path as the description writes it: { "file": "rel/path" } when it is an absolute
// path below the JSON file's folder (pack turns that back into the same absolute path), the
// text as it stands otherwise.
JsonValue pathValue(const std::string& utf8, const fs::path& base) {
  const fs::path p(utf8);
  // Only absolute paths already in normal form qualify. With base /home/u/labels,
  // /home/u/labels/pics/a.png becomes {"file": "pics/a.png"}. /home/u/x.png gives "../x.png" and
  // the base itself gives ".", and both stay plain text.
  if (p.is_absolute() && p == p.lexically_normal()) {
    const fs::path rel = p.lexically_relative(base);
    if (!rel.empty() && *rel.begin() != ".." && rel != ".")
      return JsonValue().add("file", JsonValue::of(rel.generic_string()));
  }
  return JsonValue::of(utf8);
}

// The folder of pictures and fonts unpack writes beside the JSON file holds this list of the
// files it wrote; a folder without it is not unpack's and is never written into.
constexpr const char* kFilesList = ".unpacked";

// Makes the folder ready for new files: a folder unpack made loses the files it listed (and
// keeps anything else); for any other folder, or a file, in its place the reason it cannot be
// written into.
std::string clearFilesFolder(const fs::path& dir) {
  std::error_code ec;
  // Nothing at the path means the folder is ready. symlink_status does not follow links, so a
  // symbolic link in its place counts as a non-folder and is refused.
  if (!fs::exists(fs::symlink_status(dir, ec))) return {};
  const std::string refused = dir.string() +
                              " exists and was not written by unpack; move it away or choose "
                              "another -o";
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return refused;
  // An empty folder has nothing to lose and is taken as it is.
  if (fs::is_empty(dir, ec)) return {};  // nothing in it to lose
  // A folder without a readable list, of at most 1 MiB, is not treated as unpack's.
  auto list = readRegularFile((dir / kFilesList).string(), 1 << 20);
  if (!list) return refused;
  size_t start = 0;
  const std::string& names = *list;
  while (start < names.size()) {
    size_t end = names.find('\n', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    // Only plain names inside the folder are removed. Empty names, names with '/', "." and ".."
    // are skipped, so the list cannot reach outside the folder.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
      fs::remove(dir / name, ec);
    start = end + 1;
  }
  fs::remove(dir / kFilesList, ec);
  // Removing a folder that is not empty fails into ec, so files the user added are kept along with
  // their folder.
  fs::remove(dir, ec);  // only when nothing else is left
  return {};
}

}  // namespace

std::string packProject(const std::string& jsonPath, const std::string& projectPath,
                        const PackOptions& options) {
  // Refuses to overwrite the description with the project it produces.
  if (sameFile(jsonPath, projectPath))
    return "refusing to write " + projectPath + ": it is the description being packed";
  auto json = readRegularFile(jsonPath, limits::kMaxDescriptionBytes);
  if (!json) return json.reason().message;
  QJsonParseError parseError;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json->data(), qsizetype(json->size())), &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return jsonPath + ": " + s(parseError.errorString()) + " at offset " +
           std::to_string(parseError.offset);
  if (!doc.isObject()) return jsonPath + ": the description must be a JSON object";
  const QJsonObject root = doc.object();
  Reader r(fs::absolute(fs::path(jsonPath)).parent_path(), options.lossy);

  r.onlyKnownKeys(root, {"project", "fonts", "pictures", "components"}, "description");
  const QJsonObject project = root.value("project").toObject();
  // Three passes. The "" pass checks the project object's own keys plus the two group names; the
  // others check each group's object.
  for (const char* group : {"", "dataSource", "printSettings"}) {
    std::vector<std::string> known;
    for (const ProjectKey& k : projectKeys())
      if (std::string(k.group) == group) known.push_back(k.name);
    if (!*group) {
      known.push_back("dataSource");
      known.push_back("printSettings");
      r.onlyKnownKeys(root.value("project"), known, "project");
    } else {
      r.onlyKnownKeys(project.value(group), known, std::string("project.") + group);
    }
  }

  std::vector<ProjectEntry> entries;
  LabelProject fields;  // also the sizes, checked against the loader's bounds
  for (const ProjectKey& k : projectKeys()) {
    // Grouped keys are read from their sub-object. A missing sub-object gives an empty object, so
    // each of its keys reads as absent.
    const QJsonObject group = *k.group ? project.value(k.group).toObject() : project;
    const QJsonValue v = group.value(k.name);
    const std::string where =
        std::string("project.") + (*k.group ? k.group + std::string(".") : "") + k.name;
    // The value is stored in fields and read back through projectFieldText before GBK encoding, so
    // the entry holds the text as the project reads it.
    setProjectField(fields, k,
                    k.type == ProjectKeyType::Text ? r.text(v, where) : r.integer(v, where));
    entries.push_back({k.key, encodeValue(utf8ToGbk(projectFieldText(fields, k))), ""});
  }
  // Sizes are in tenths of a millimetre and both must be above zero.
  if (fields.labelLength <= 0 || fields.labelWidth <= 0)
    r.fail(
        "project.labelLength and project.labelWidth: the label size must be positive (tenths "
        "of a millimetre)");

  const QJsonArray fonts = root.value("fonts").toArray();
  // The font count comes first, then the keys fontKey(1..n), each holding the font file's raw
  // bytes.
  entries.push_back({kFontCountKey, encodeValue(std::to_string(fonts.size())), ""});
  for (qsizetype i = 0; i < fonts.size(); ++i)
    entries.push_back(
        {fontKey(i + 1),
         r.fileBytes(fonts[i], "fonts[" + std::to_string(i) + "]", limits::kMaxFontFileBytes), ""});

  const QJsonArray pictures = root.value("pictures").toArray();
  for (qsizetype i = 0; i < pictures.size(); ++i) {
    const std::string where = "pictures[" + std::to_string(i) + "]";
    r.onlyKnownKeys(pictures[i], {"key", "file"}, where);
    const QJsonObject p = pictures[i].toObject();
    // The key must be storable in GBK and, after conversion, must pass isPictureKey.
    const std::string key = utf8ToGbk(r.storable(s(p.value("key").toString()), where + ".key"));
    if (!isPictureKey(key)) r.fail(where + ": the key must begin with \"$&$\"");
    // A non-empty text marks the picture as present.
    entries.push_back(
        {key, r.fileBytes(p.value("file"), where + ".file", limits::kMaxPictureFileBytes), "1"});
  }

  const QJsonArray components = root.value("components").toArray();
  // Components are numbered from 1. Those that parse also go into fields for checkBounds; a record
  // that does not parse is still written as its entry.
  entries.push_back({kComponentCountKey, encodeValue(std::to_string(components.size())), ""});
  for (qsizetype i = 0; i < components.size(); ++i) {
    const std::string record = componentRecord(components[i].toObject(), int(i + 1), r);
    if (auto c = parseComponent(record, i + 1)) fields.components.push_back(std::move(*c));
    entries.push_back({componentKey(i + 1), encodeValue(record), ""});
  }
  if (const std::string wrong = checkBounds(fields); !wrong.empty()) r.fail(wrong);
  // Errors are reported only after everything has been read, with the first one found.
  if (!r.error.empty()) return jsonPath + ": " + r.error;
  for (const auto& input : r.inputs)
    if (sameFile(input, projectPath))
      return "refusing to write " + projectPath + ": the description reads it as " + input;

  ProjectFile out;
  for (const auto& e : entries)
    if (!out.add(e.key, e.value, e.text)) return jsonPath + ": duplicate key " + gbkToUtf8(e.key);
  // Written beside the old file and renamed over it: a failure leaves the old file whole.
  if (Status saved = out.saveAs(projectPath, true, kProjectPassword); !saved)
    return saved.reason().message;
  // An empty string means success.
  return {};
}

std::string unpackProject(const std::string& projectPath, const std::string& jsonPath) {
  if (!fileExists(projectPath)) return "cannot read " + projectPath;
  if (sameFile(projectPath, jsonPath))
    return "refusing to write " + jsonPath + ": it is the project being unpacked";
  const fs::path jsonFile = fs::absolute(fs::path(jsonPath)).lexically_normal();
  const fs::path base = jsonFile.parent_path();
  // The folder is named after the JSON file's stem: labels.json gets labels.files beside it.
  const std::string filesDirName = jsonFile.stem().string() + ".files";
  const fs::path filesDir = base / filesDirName;
  // Refused, since clearing the folder could delete the project being read.
  if (isInsideFolder(projectPath, filesDir.string()))
    return "refusing to write into " + filesDir.string() + ": it holds the project being unpacked";

  ProjectFile file;
  std::string password = kProjectPassword;
  if (const Status loaded = file.load(projectPath, password); !loaded)
    return projectPath + ": not a project file (" + loaded.reason().message + ")";
  std::unordered_map<std::string, const ProjectEntry*> first;
  // try_emplace keeps the first entry of each key, which marks which picture entry is exported.
  for (const auto& e : file.entryList()) first.try_emplace(e.key, &e);
  const ProjectValues values(file);
  LabelProject fields;
  values.readFields(fields);

  JsonValue project, dataSource, printSettings;
  for (const ProjectKey& k : projectKeys()) {
    const std::string group = k.group;
    JsonValue& to = group == "dataSource"      ? dataSource
                    : group == "printSettings" ? printSettings
                                               : project;
    // Keys with an integer accessor are written as numbers. Only the data source's file path is
    // turned into a relative {"file": ...} where it can be.
    if (k.integer)
      to.add(k.name, JsonValue::of(int64_t{*k.integer(fields)}));
    else if (k.text(fields) == &fields.dataSource.sourceFile)
      to.add(k.name, pathValue(*k.text(fields), base));
    else
      to.add(k.name, JsonValue::of(*k.text(fields)));
  }
  project.add("dataSource", std::move(dataSource));
  project.add("printSettings", std::move(printSettings));

  // A folder of someone else's is only an error when there is something to write into it.
  const std::string folderError = clearFilesFolder(filesDir);
  std::string blobError;
  std::string written;  // the files written, listed in the folder before each is written
  // Returns the path relative to the JSON file, or empty with blobError set. The folder is made
  // for the first file. The list is rewritten with each new name before that file is written, so a
  // later clear still finds a file whose write broke off.
  auto writeBlob = [&](const std::string& name, const std::string& bytes) -> std::string {
    blobError = folderError;
    if (!blobError.empty()) return {};
    blobError = "cannot write into " + filesDir.string();
    if (written.empty() && !createFolders(filesDir.string())) return {};
    written += name + "\n";
    if (!writeFile((filesDir / kFilesList).string(), written) ||
        !writeFile((filesDir / name).string(), bytes))
      return {};
    return filesDirName + "/" + name;
  };

  JsonValue fonts = JsonValue::array();
  // Fonts are exported in key order 1..count as font1, font2, and so on.
  const int64_t fontCount = values.count(kFontCountKey);
  for (int64_t i = 1; i <= fontCount; ++i) {
    const std::string bytes(values.raw(fontKey(i)));
    const std::string rel = writeBlob("font" + std::to_string(i) + extensionOf(bytes, true), bytes);
    if (rel.empty()) return blobError;
    fonts.items.push_back(JsonValue::of(rel));
  }

  JsonValue pictures = JsonValue::array();
  int pictureNumber = 0;
  for (const auto& e : file.entryList()) {
    // Only the first entry of each picture key with a non-empty text, the present mark, is
    // exported. Pictures are numbered in file order.
    if (!isPictureKey(e.key) || first[e.key] != &e || e.text.empty()) continue;
    const std::string rel = writeBlob(
        "picture" + std::to_string(++pictureNumber) + extensionOf(e.value, false), e.value);
    if (rel.empty()) return blobError;
    pictures.items.push_back(
        JsonValue().add("key", JsonValue::of(gbkToUtf8(e.key))).add("file", JsonValue::of(rel)));
  }

  JsonValue components = JsonValue::array();
  const int64_t componentCount = values.count(kComponentCountKey);
  for (int64_t i = 1; i <= componentCount; ++i) {
    const std::string record = values.gbk(componentKey(i));
    auto c = parseComponent(record, i);
    JsonValue o;
    // A parsed known kind becomes one JSON member per layout field. BoundSource, and a
    // PictureSource that is not a picture key, may become relative {"file": ...} paths.
    if (c && c->isKnownKind()) {
      o.add("kind", JsonValue::of(std::string(kindJsonName(c->kind))));
      for (RecordField f : recordLayout(c->kind)) {
        const std::string text = recordFieldText(*c, f);
        switch (recordFieldType(f)) {
          case FieldType::Text:
            if (f == RecordField::BoundSource ||
                (f == RecordField::PictureSource && !isPictureKey(text)))
              o.add(recordFieldName(f), pathValue(text, base));
            else
              o.add(recordFieldName(f), JsonValue::of(text));
            break;
          case FieldType::Int:
            o.add(recordFieldName(f), JsonValue::of(int64_t{parseInt(text)}));
            break;
          case FieldType::Bool:
            // Only "1" reads as true.
            o.add(recordFieldName(f), JsonValue::of(text == "1"));
            break;
        }
      }
    } else {
      // Unknown kinds and records the loader rejects keep their place as raw text.
      o.add("record", JsonValue::of(gbkToUtf8(record)));
    }
    components.items.push_back(std::move(o));
  }

  JsonValue root;
  root.add("project", std::move(project));
  root.add("fonts", std::move(fonts));
  root.add("pictures", std::move(pictures));
  root.add("components", std::move(components));
  std::string out;
  writeJson(out, root, 0);
  out += '\n';
  // The description is written in one step through replaceFile; on failure its message is
  // returned.
  if (Status saved = replaceFile(jsonFile.string(), out); !saved) return saved.reason().message;
  return {};
}

}  // namespace lp::app
