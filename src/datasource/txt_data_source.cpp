/*
 * Lists a TXT file's fields for the binding window. It reads the header and record 1 through the
 * kept TxtReader and splits both at commas. Each header name is paired with its 1-based column,
 * the shared text type name, and the same column of record 1 as its sample.
 */
#include "datasource/txt_data_source.h"

#include "common/gbk.h"
#include "common/text_utils.h"

namespace lp {

std::string txtFieldTypeName() { return utf8ToGbk("文本型"); }

std::vector<std::string> splitTxtFields(const std::string& line) {
  return splitDoubleByteAware(line, ',');
}

std::optional<std::vector<TxtFieldInfo>> TxtDataSource::listFields(const std::string& path,
                                                                   Dialogs& dialogs) {
  // The project holds GBK names, and the reader opens UTF-8 paths.
  auto head = reader_.readHead(gbkToUtf8(path));
  if (!head) {
    dialogs.message(
        "数据源打开失败，请确保该数据源是有效的，并且未被其他程序使用或锁定！\r\n\r\n"
        "错误原因：TXT文件打开失败！",
        "数据源连接错误", MsgButtons::Ok, MsgIcon::Error);
    return std::nullopt;
  }
  std::vector<std::string> names = splitTxtFields(head->header);
  std::vector<std::string> samples = splitTxtFields(head->firstRecord);
  std::vector<TxtFieldInfo> fields;
  fields.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    fields.push_back({names[i], static_cast<int32_t>(i + 1), txtFieldTypeName(),
                      i < samples.size() ? samples[i] : std::string("<n/a>")});
  }
  return fields;
}

}  // namespace lp
