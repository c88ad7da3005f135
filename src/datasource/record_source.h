// Data records as values. A record source reads the records of one data source (a TXT or CSV
// file, an SQL table) and knows nothing of labels or components: record n is the n-th record
// after the header, its fields UTF-8 text in column order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/reason.h"
#include "project/label_project.h"

namespace lp {

// Data-source type codes as the project file stores them.
enum class SourceType : int32_t {
  None = 0,
  Txt = 7,
  Csv = 8,
  Sqlite = 9,
  Postgres = 10,
  Mysql = 11,
};

// The types the program reads; false for every other code a project may hold.
bool isReadableSourceType(int32_t code);
// Every type the program reads, in the order the binding window lists them.
std::vector<SourceType> readableSourceTypes();
// The name shown for a type code in the binding window ("TXT文本数据源", "CSV文本数据源", ...);
// "类型 <code>" for a code the program does not read.
std::string sourceTypeName(int32_t code);

// What a field holds, for the binding rules: text and data-file fields are Text; SQL columns
// are Number or Date by their column type (their values still reach the label as text, numbers
// and dates in ISO form).
enum class FieldKind { Text, Number, Date };
// "文本型", "数字型", "日期型".
std::string fieldKindName(FieldKind kind);

// One field (column) of a source, for the binding window.
struct FieldInfo {
  std::string name;      // UTF-8
  int32_t column = 0;    // 1-based; what boundField stores
  std::string typeName;  // "文本型", "数字型" or "日期型"
  std::string sample;    // the column's value in record 1, "<n/a>" when it has none
  FieldKind kind = FieldKind::Text;
};

struct Record {
  int64_t number = 0;               // 1-based
  std::vector<std::string> fields;  // UTF-8, column order; may be shorter than the header
};

// What reading record n gave: the record, no such record (past the end), or a failure with
// its reason (the file went away, stayed locked, the server stopped answering...).
struct RecordRead {
  enum class Status { Found, NoRecord, Failed };
  Status status = Status::NoRecord;
  Record record;
  Reason reason;

  static RecordRead found(Record r) { return {Status::Found, std::move(r), {}}; }
  static RecordRead none() { return {Status::NoRecord, {}, {}}; }
  static RecordRead failed(Reason why) { return {Status::Failed, {}, std::move(why)}; }
};

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The header's fields with their types and the samples of record 1.
  virtual Result<std::vector<FieldInfo>> fields() = 0;
  // Record n (n >= 1). Reading n = 1, 2, 3, ... in order costs O(1) per record.
  virtual RecordRead read(int64_t n) = 0;
  // The number of records (reads to the end once).
  virtual Result<int64_t> count() = 0;
};

// Opens the project's data source: TXT and CSV files (UTF-8 or GBK, see text_encoding.h), SQL
// databases (see sql_source.h; sourceFile is the SQLite file or the connection text,
// sourcePassword the password, sourceTable the table or SELECT statement). A reason, naming the
// type or the path, when the type is not one the program reads or its file does not exist
// ("数据源文件不存在：<path>"). Nothing is connected before the first call of the source; an SQL
// source must be used from the thread that calls its first function.
Result<std::unique_ptr<RecordSource>> openRecordSource(const DataSource& source);

}  // namespace lp
