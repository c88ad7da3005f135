// Conversion between the JSON description and the project file.
#include "app/project_json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "common/files.h"
#include "common/gbk.h"
#include "common/text_utils.h"
#include "project/component_record.h"
#include "project/label_project.h"
#include "project/project_file.h"
#include "project/project_loader.h"

namespace lp::app {
namespace fs = std::filesystem;
namespace {

// The project fields by their JSON name, project-file key and the object they live in.
struct ProjectField {
  const char* group;  // "" (project), "dataSource" or "printSettings"
  const char* name;
  const char* key;
  bool isText;
};

constexpr ProjectField kProjectFields[] = {
    {"", "projectId", "ID", false},
    {"", "name", "projname", true},
    {"", "createdAt", "createtime", true},
    {"", "labelLength", "long", false},
    {"", "labelWidth", "width", false},
    {"", "saveTo", "saveto", true},
    {"", "batch", "pl", false},
    {"", "printerName", "printer", true},
    {"", "sourceWizard", "sourcewizard", false},
    {"", "fileVersion", "fversion", true},
    {"", "softwareVersion", "sversion", true},
    {"dataSource", "sourceFile", "sourcefile", true},
    {"dataSource", "sourceType", "sourcetype", false},
    {"dataSource", "sourcePassword", "sourcepass", true},
    {"dataSource", "sourceTable", "sourcetablename", true},
    {"printSettings", "printWizard", "printwizard", false},
    {"printSettings", "copies", "printfs", false},
    {"printSettings", "rangeMode", "printfw", false},
    {"printSettings", "rangeFrom", "printfwq", false},
    {"printSettings", "rangeTo", "printfwz", false},
    {"printSettings", "leftMargin", "printzbbkdyjl", false},
    {"printSettings", "topMargin", "printdbbkdyjl", false},
    {"printSettings", "labelGap", "printbqjg", false},
    {"printSettings", "labelsPerRow", "printmhsl", false},
    {"printSettings", "paperType", "printdyzlx", false},
    {"printSettings", "orientation", "printdyfx", false},
    {"printSettings", "printMode", "printdyfs", false},
};

QString q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
std::string s(const QString& text) { return text.toUtf8().toStdString(); }

// Reads JSON values into project-file texts, resolving paths against the JSON file's folder.
class Reader {
 public:
  explicit Reader(fs::path base) : base_(std::move(base)) {}
  std::string error;

  // A text field: a string, or { "file": "relative/path" } for the absolute path of a file.
  std::string text(const QJsonValue& v, const std::string& where) {
    if (v.isUndefined() || v.isNull()) return {};
    if (v.isString()) return utf8ToGbk(s(v.toString()));
    if (v.isObject() && v.toObject().value("file").isString())
      return utf8ToGbk(fs::absolute(path(v.toObject().value("file"))).lexically_normal().string());
    fail(where + ": expected a text or {\"file\": ...}");
    return {};
  }
  std::string integer(const QJsonValue& v, const std::string& where) {
    if (v.isUndefined() || v.isNull()) return "0";
    if (v.isBool()) return v.toBool() ? "1" : "0";
    if (v.isDouble()) {
      double d = v.toDouble();
      if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<int32_t>(d))
        return std::to_string(static_cast<int32_t>(d));
    }
    fail(where + ": expected a 32-bit integer");
    return "0";
  }
  fs::path path(const QJsonValue& v) const { return base_ / fs::path(s(v.toString())); }
  std::string fileBytes(const QJsonValue& v, const std::string& where) {
    if (!v.isString()) {
      fail(where + ": expected a file path");
      return {};
    }
    auto bytes = readFile(path(v).string());
    if (!bytes) fail(where + ": cannot read " + path(v).string());
    return bytes.value_or(std::string());
  }
  void fail(const std::string& why) {
    if (error.empty()) error = why;
  }

 private:
  fs::path base_;
};

// create() of the container asks before overwriting; pack never needs an answer.
class NoQuestions : public Dialogs {
 public:
  MsgResult message(const std::string&, const std::string&, MsgButtons, MsgIcon) override {
    return MsgResult::Ok;
  }
  std::optional<std::string> password(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> openFile(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

bool isTextField(RecordField f) { return recordFieldType(f) == FieldType::Text; }

std::string componentRecord(const QJsonObject& o, int index, Reader& r) {
  const std::string where = "component " + std::to_string(index);
  if (o.contains("record")) return r.text(o.value("record"), where + ".record");
  const std::string kindName = s(o.value("kind").toString());
  const int32_t kind = kindFromJsonName(kindName);
  if (kind == 0) {
    r.fail(where + ": unknown kind \"" + kindName + "\"");
    return {};
  }
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string name = s(it.key());
    const auto layout = recordLayout(kind);
    if (name != "kind" && std::none_of(layout.begin(), layout.end(),
                                       [&](RecordField f) { return name == recordFieldName(f); }))
      r.fail(where + ": " + kindName + " has no field \"" + name + "\"");
  }
  LabelComponent c;
  c.kind = kind;
  for (RecordField f : recordLayout(kind)) {
    const QJsonValue v = o.value(recordFieldName(f));
    if (v.isUndefined()) continue;
    const std::string fieldWhere = where + "." + recordFieldName(f);
    setRecordField(c, f, isTextField(f) ? r.text(v, fieldWhere) : r.integer(v, fieldWhere));
  }
  std::string record = formatComponent(c);
  if (record.empty()) r.fail(where + ": a text holds \"|\" or cannot be stored in a record");
  return record;
}

// The extension a picture or font file gets when unpacked, from its first bytes.
std::string extensionOf(std::string_view bytes, bool font) {
  if (font) return bytes.substr(0, 4) == "OTTO" ? ".otf" : ".ttf";
  if (bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return ".png";
  if (bytes.substr(0, 3) == "\xFF\xD8\xFF") return ".jpg";
  if (bytes.substr(0, 2) == "BM") return ".bmp";
  if (bytes.substr(0, 4) == "GIF8") return ".gif";
  return ".dat";
}

}  // namespace

std::string packProject(const std::string& jsonPath, const std::string& projectPath) {
  auto json = readFile(jsonPath);
  if (!json) return "cannot read " + jsonPath;
  QJsonParseError parseError;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json->data(), qsizetype(json->size())), &parseError);
  if (!doc.isObject())
    return jsonPath + ": " + s(parseError.errorString()) + " at offset " +
           std::to_string(parseError.offset);
  const QJsonObject root = doc.object();
  Reader r(fs::absolute(fs::path(jsonPath)).parent_path());

  std::vector<ProjectEntry> entries;
  const QJsonObject project = root.value("project").toObject();
  for (const auto& f : kProjectFields) {
    const QJsonObject group = *f.group ? project.value(f.group).toObject() : project;
    const QJsonValue v = group.value(f.name);
    const std::string where =
        std::string("project.") + (*f.group ? f.group + std::string(".") : "") + f.name;
    entries.push_back({f.key, encodeValue(f.isText ? r.text(v, where) : r.integer(v, where)), ""});
  }

  const QJsonArray fonts = root.value("fonts").toArray();
  entries.push_back({"fontn", encodeValue(std::to_string(fonts.size())), ""});
  for (qsizetype i = 0; i < fonts.size(); ++i)
    entries.push_back({"font" + std::to_string(i + 1),
                       r.fileBytes(fonts[i], "fonts[" + std::to_string(i) + "]"), ""});

  const QJsonArray pictures = root.value("pictures").toArray();
  for (qsizetype i = 0; i < pictures.size(); ++i) {
    const QJsonObject p = pictures[i].toObject();
    const std::string where = "pictures[" + std::to_string(i) + "]";
    const std::string key = utf8ToGbk(s(p.value("key").toString()));
    if (key.rfind("$&$", 0) != 0) r.fail(where + ": the key must begin with \"$&$\"");
    // A non-empty text marks the picture as present.
    entries.push_back({key, r.fileBytes(p.value("file"), where + ".file"), "1"});
  }

  const QJsonArray components = root.value("components").toArray();
  entries.push_back({"comcount", encodeValue(std::to_string(components.size())), ""});
  for (qsizetype i = 0; i < components.size(); ++i)
    entries.push_back({"com" + std::to_string(i + 1),
                       encodeValue(componentRecord(components[i].toObject(), int(i + 1), r)), ""});
  if (!r.error.empty()) return jsonPath + ": " + r.error;

  // pack overwrites without the container's question: the old file goes first, so create()
  // has nothing to ask.
  std::error_code ec;
  fs::remove(projectPath, ec);
  NoQuestions noQuestions;
  ProjectFile out;
  if (!out.create(projectPath, noQuestions)) return "cannot write " + projectPath;
  for (const auto& e : entries)
    if (!out.add(e.key, e.value, e.text)) return jsonPath + ": duplicate key " + gbkToUtf8(e.key);
  if (!out.save(true, kProjectPassword)) return "cannot write " + projectPath;
  return {};
}

std::string unpackProject(const std::string& projectPath, const std::string& jsonPath,
                          Dialogs& dialogs) {
  if (!fileExists(projectPath)) return "cannot read " + projectPath;
  ProjectFile file;
  std::string password = kProjectPassword;
  if (!file.load(projectPath, password, dialogs)) return projectPath + ": not a project file";
  std::unordered_map<std::string, const ProjectEntry*> first;
  for (const auto& e : file.entryList()) first.try_emplace(e.key, &e);
  auto raw = [&](const std::string& key) -> std::string {
    auto it = first.find(key);
    return it == first.end() ? std::string() : it->second->value;
  };
  auto decoded = [&](const std::string& key) { return decodeValue(raw(key)); };
  const int64_t entryCount = static_cast<int64_t>(file.count());

  const fs::path jsonFile = fs::absolute(fs::path(jsonPath));
  const std::string filesDirName = jsonFile.stem().string() + ".files";
  const fs::path filesDir = jsonFile.parent_path() / filesDirName;

  QJsonObject project, dataSource, printSettings;
  for (const auto& f : kProjectFields) {
    QJsonObject& group = std::string(f.group) == "dataSource"      ? dataSource
                         : std::string(f.group) == "printSettings" ? printSettings
                                                                   : project;
    const std::string v = decoded(f.key);
    group.insert(f.name, f.isText ? QJsonValue(q(gbkToUtf8(v))) : QJsonValue(parseInt(v)));
  }
  project.insert("dataSource", dataSource);
  project.insert("printSettings", printSettings);

  bool wroteFiles = false;
  auto writeBlob = [&](const std::string& name, const std::string& bytes) -> std::string {
    if (!wroteFiles) {
      removeFolder(filesDir.string());
      createFolders(filesDir.string());
      wroteFiles = true;
    }
    return writeFile((filesDir / name).string(), bytes) ? filesDirName + "/" + name : std::string();
  };

  QJsonArray fonts;
  const int64_t fontCount = std::clamp<int64_t>(parseInt(decoded("fontn")), 0, entryCount);
  for (int64_t i = 1; i <= fontCount; ++i) {
    const std::string bytes = raw("font" + std::to_string(i));
    const std::string rel = writeBlob("font" + std::to_string(i) + extensionOf(bytes, true), bytes);
    if (rel.empty()) return "cannot write into " + filesDir.string();
    fonts.append(q(rel));
  }

  QJsonArray pictures;
  int pictureNumber = 0;
  for (const auto& e : file.entryList()) {
    if (e.key.rfind("$&$", 0) != 0 || first[e.key] != &e || e.text.empty()) continue;
    const std::string rel = writeBlob(
        "picture" + std::to_string(++pictureNumber) + extensionOf(e.value, false), e.value);
    if (rel.empty()) return "cannot write into " + filesDir.string();
    QJsonObject p;
    p.insert("key", q(gbkToUtf8(e.key)));
    p.insert("file", q(rel));
    pictures.append(p);
  }

  QJsonArray components;
  const int64_t componentCount = std::clamp<int64_t>(parseInt(decoded("comcount")), 0, entryCount);
  for (int64_t i = 1; i <= componentCount; ++i) {
    const std::string record = decoded("com" + std::to_string(i));
    auto c = parseComponent(record, i);
    QJsonObject o;
    if (c && c->isKnownKind()) {
      o.insert("kind", kindJsonName(c->kind));
      for (RecordField f : recordLayout(c->kind)) {
        const std::string text = recordFieldText(*c, f);
        switch (recordFieldType(f)) {
          case FieldType::Text:
            o.insert(recordFieldName(f), q(gbkToUtf8(text)));
            break;
          case FieldType::Int:
            o.insert(recordFieldName(f), parseInt(text));
            break;
          case FieldType::Bool:
            o.insert(recordFieldName(f), text == "1");
            break;
        }
      }
    } else {
      // Unknown kinds and records the loader rejects keep their place as raw text.
      o.insert("record", q(gbkToUtf8(record)));
    }
    components.append(o);
  }

  QJsonObject root;
  root.insert("project", project);
  root.insert("fonts", fonts);
  root.insert("pictures", pictures);
  root.insert("components", components);
  const QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Indented);
  if (!writeFile(jsonFile.string(), std::string_view(out.constData(), size_t(out.size()))))
    return "cannot write " + jsonFile.string();
  return {};
}

}  // namespace lp::app
