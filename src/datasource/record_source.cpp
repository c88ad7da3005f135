#include "datasource/record_source.h"

#include <sys/stat.h>

#include "datasource/csv_reader.h"
#include "datasource/sql_source.h"
#include "datasource/text_encoding.h"
#include "datasource/txt_fields.h"
#include "datasource/txt_reader.h"

namespace lp {

namespace {

std::vector<std::string> toUtf8(const std::vector<std::string>& fields, TextEncoding encoding) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const std::string& f : fields) out.push_back(toUtf8(f, encoding));
  return out;
}

// A TXT line split into fields by the TXT rules (empty fields kept, an empty field after the
// last comma dropped, an empty line without fields). GBK lines skip the trail byte of every
// double-byte character; in UTF-8 every comma separates, as no byte of a multi-byte sequence
// is ASCII (the double-byte rule would swallow the comma after a character of odd length).
std::vector<std::string> splitTxtLine(const std::string& line, TextEncoding encoding) {
  if (encoding == TextEncoding::Gbk) return splitTxtFields(line);
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(line.substr(start, comma - start));
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

// The field list of a text file: every field is text, the samples come from record 1.
std::vector<FieldInfo> textFields(const std::vector<std::string>& names,
                                  const std::vector<std::string>& samples) {
  std::vector<FieldInfo> out;
  for (size_t i = 0; i < names.size(); ++i)
    out.push_back({names[i], static_cast<int32_t>(i + 1), fieldKindName(FieldKind::Text),
                   i < samples.size() ? samples[i] : std::string("<n/a>"), FieldKind::Text});
  return out;
}

// Counts by reading every record once (the readers' indexes make that linear).
Result<int64_t> countByReading(RecordSource& source) {
  // Records are numbered without gaps: the count is the last number that has a record, found
  // by doubling and then halving (a few dozen reads; the file readers' index makes each cheap).
  int64_t have = 0, lack = 1;
  for (;;) {
    const RecordRead r = source.read(lack);
    if (r.status == RecordRead::Status::Failed) return r.reason;
    if (r.status == RecordRead::Status::NoRecord) break;
    have = lack;
    lack *= 2;
  }
  while (lack - have > 1) {
    const int64_t mid = have + (lack - have) / 2;
    const RecordRead r = source.read(mid);
    if (r.status == RecordRead::Status::Failed) return r.reason;
    (r.status == RecordRead::Status::Found ? have : lack) = mid;
  }
  return have;
}

// A comma-separated TXT file: the header line names the fields, every further line is one
// record (an empty line is a record whose fields are all empty). UTF-8 or GBK by the file.
class TxtRecordSource : public RecordSource {
 public:
  explicit TxtRecordSource(std::string path) : path_(std::move(path)) {}

  Result<std::vector<FieldInfo>> fields() override {
    auto head = reader_.readHead(path_);
    if (!head) return Reason{"TXT文件打开失败！"};
    const TextEncoding encoding = reader_.encoding();
    const std::string_view header =
        reader_.hasBom() ? withoutBom(head->header) : std::string_view(head->header);
    return textFields(toUtf8(splitTxtLine(std::string(header), encoding), encoding),
                      toUtf8(splitTxtLine(head->firstRecord, encoding), encoding));
  }

  RecordRead read(int64_t n) override {
    std::string line;
    switch (reader_.readRecord(path_, n, line)) {
      case TxtReader::Outcome::Found:
        return RecordRead::found(
            {n, toUtf8(splitTxtLine(line, reader_.encoding()), reader_.encoding())});
      case TxtReader::Outcome::NoRecord:
        return RecordRead::none();
      case TxtReader::Outcome::OpenFailed:
        break;
    }
    return RecordRead::failed(
        Reason{"数据源文件读取失败：" + path_ + "（" + reader_.lastError() + "）"});
  }

  Result<int64_t> count() override { return countByReading(*this); }

 private:
  std::string path_;
  TxtReader reader_;
};

// A CSV file (RFC 4180): the first record is the header.
class CsvRecordSource : public RecordSource {
 public:
  explicit CsvRecordSource(std::string path) : path_(std::move(path)) {}

  Result<std::vector<FieldInfo>> fields() override {
    std::vector<std::string> names;
    if (reader_.readRecord(path_, 0, names) == CsvReader::Outcome::Failed)
      return Reason{reader_.error()};
    const TextEncoding encoding = reader_.encoding();
    std::vector<std::string> samples;
    if (reader_.readRecord(path_, 1, samples) == CsvReader::Outcome::Failed)
      return Reason{reader_.error()};
    return textFields(toUtf8(names, encoding), toUtf8(samples, encoding));
  }

  RecordRead read(int64_t n) override {
    if (n < 1) return RecordRead::none();
    std::vector<std::string> fields;
    switch (reader_.readRecord(path_, n, fields)) {
      case CsvReader::Outcome::Found:
        return RecordRead::found({n, toUtf8(fields, reader_.encoding())});
      case CsvReader::Outcome::NoRecord:
        return RecordRead::none();
      case CsvReader::Outcome::Failed:
        break;
    }
    return RecordRead::failed(Reason{reader_.error()});
  }

  Result<int64_t> count() override { return countByReading(*this); }

 private:
  std::string path_;
  CsvReader reader_;
};

}  // namespace

std::string fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Number:
      return "数字型";
    case FieldKind::Date:
      return "日期型";
    case FieldKind::Text:
      break;
  }
  return "文本型";
}

std::vector<SourceType> readableSourceTypes() {
  return {SourceType::Txt, SourceType::Csv, SourceType::Sqlite, SourceType::Postgres,
          SourceType::Mysql};
}

bool isReadableSourceType(int32_t code) {
  for (SourceType t : readableSourceTypes())
    if (static_cast<int32_t>(t) == code) return true;
  return false;
}

std::string sourceTypeName(int32_t code) {
  switch (static_cast<SourceType>(code)) {
    case SourceType::Txt:
      return "TXT文本数据源";
    case SourceType::Csv:
      return "CSV文本数据源";
    case SourceType::Sqlite:
      return "SQLite数据库";
    case SourceType::Postgres:
      return "PostgreSQL数据库";
    case SourceType::Mysql:
      return "MySQL数据库";
    default:
      return "类型 " + std::to_string(code);
  }
}

Result<std::unique_ptr<RecordSource>> openRecordSource(const DataSource& source) {
  if (!isReadableSourceType(source.sourceType))
    return Reason{"不支持的数据源类型：" + sourceTypeName(source.sourceType)};
  const auto type = static_cast<SourceType>(source.sourceType);
  const std::string& path = source.sourceFile;
  if (type == SourceType::Postgres || type == SourceType::Mysql || type == SourceType::Sqlite) {
    if (type == SourceType::Sqlite) {
      struct stat st {};
      if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return Reason{"数据源文件不存在：" + path};
    }
    return makeSqlRecordSource(type, path, source.sourcePassword, source.sourceTable);
  }
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Reason{"数据源文件不存在：" + path};
  if (type == SourceType::Csv)
    return std::unique_ptr<RecordSource>(std::make_unique<CsvRecordSource>(path));
  return std::unique_ptr<RecordSource>(std::make_unique<TxtRecordSource>(path));
}

}  // namespace lp
