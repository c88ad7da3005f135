#include "datasource/record_source.h"

#include <sys/stat.h>

#include "common/gbk.h"
#include "datasource/txt_data_source.h"
#include "datasource/txt_reader.h"

namespace lp {

namespace {

std::vector<std::string> toUtf8(const std::vector<std::string>& gbk) {
  std::vector<std::string> out;
  out.reserve(gbk.size());
  for (const std::string& f : gbk) out.push_back(gbkToUtf8(f));
  return out;
}

// A comma-separated TXT file: the header line names the fields, every further line is one
// record (an empty line is a record whose fields are all empty).
class TxtRecordSource : public RecordSource {
 public:
  explicit TxtRecordSource(std::string path) : path_(std::move(path)) {}

  Result<std::vector<FieldInfo>> fields() override {
    auto head = reader_.readHead(path_);
    if (!head) return Reason{"TXT文件打开失败！"};
    const std::vector<std::string> names = toUtf8(splitTxtFields(head->header));
    const std::vector<std::string> samples = toUtf8(splitTxtFields(head->firstRecord));
    std::vector<FieldInfo> out;
    for (size_t i = 0; i < names.size(); ++i)
      out.push_back({names[i], static_cast<int32_t>(i + 1), "文本型",
                     i < samples.size() ? samples[i] : std::string("<n/a>")});
    return out;
  }

  RecordRead read(int64_t n) override {
    std::string line;
    switch (reader_.readRecord(path_, n, line)) {
      case TxtReader::Outcome::Found:
        return RecordRead::found({n, toUtf8(splitTxtFields(line))});
      case TxtReader::Outcome::NoRecord:
        return RecordRead::none();
      case TxtReader::Outcome::OpenFailed:
        break;
    }
    return RecordRead::failed(Reason{"数据源文件读取失败：" + path_ + "（" + reader_.lastError() + "）"});
  }

  Result<int64_t> count() override {
    int64_t n = 0;
    for (;;) {
      RecordRead r = read(n + 1);
      if (r.status == RecordRead::Status::NoRecord) return n;
      if (r.status == RecordRead::Status::Failed) return r.reason;
      ++n;
    }
  }

 private:
  std::string path_;
  TxtReader reader_;
};

}  // namespace

bool isReadableSourceType(int32_t code) { return code == static_cast<int32_t>(SourceType::Txt); }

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
  const std::string path = gbkToUtf8(source.sourceFile);
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return Reason{"数据源文件不存在：" + path};
  return std::unique_ptr<RecordSource>(std::make_unique<TxtRecordSource>(path));
}

}  // namespace lp
