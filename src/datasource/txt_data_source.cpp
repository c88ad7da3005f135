#include "datasource/txt_data_source.h"

#include "common/gbk.h"
#include "common/text_utils.h"
#include "render/barcodes.h"
#include "render/component_drawing.h"

namespace lp {

std::string txtFieldTypeName() { return utf8ToGbk("文本型"); }

std::vector<std::string> splitTxtFields(const std::string& line) {
  return splitDoubleByteAware(line, ',');
}

std::optional<std::vector<TxtFieldInfo>> TxtDataSource::listFields(const std::string& path,
                                                                   Dialogs& dialogs) {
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

bool TxtDataSource::applyRecord(int n, LabelProject& project) {
  if (n <= 0) return true;
  std::string line;
  if (reader_.readRecord(gbkToUtf8(project.dataSource.sourceFile), n, line) !=
      TxtReader::Outcome::Found) {
    return false;
  }
  std::vector<std::string> values = splitTxtFields(line);
  for (LabelComponent& c : project.components) {
    if (c.boundField < 1 || static_cast<size_t>(c.boundField) > values.size()) continue;
    ComponentKind kind = c.kindCode();
    if (kind != ComponentKind::Text && kind != ComponentKind::QrCode &&
        kind != ComponentKind::EncryptedQrCode && kind != ComponentKind::Barcode) {
      continue;
    }
    c.content = values[static_cast<size_t>(c.boundField - 1)];
    if (kind == ComponentKind::Barcode && c.barcodeType == 0 && c.content.size() == 12) {
      int digit = checkDigit(c.content, 0, nullptr);
      c.content += digit >= 0 ? static_cast<char>('0' + digit) : '0';
    }
    if (kind == ComponentKind::EncryptedQrCode)
      c.content = encryptContent(c.content, c.encryptionKey);
    if (kind == ComponentKind::QrCode || kind == ComponentKind::EncryptedQrCode) {
      c.qrPicture = makeQrPicture(c.content, c.width, c.height);
      c.height = c.width;
      c.codePicture = c.qrPicture;
    }
  }
  return true;
}

}  // namespace lp
