/*
 * Decides per component whether it shows a record's column and fills a LabelValues entry for each
 * such component, marking absent or empty columns Missing and optionally reporting them.
 */
#include "datasource/record_binding.h"

namespace lp {

bool isRecordBound(const LabelComponent& c) {
  // boundField counts columns from 1; zero or negative means unbound.
  if (c.boundField < 1) return false;
  switch (c.kindCode()) {
    case ComponentKind::Text:
    case ComponentKind::QrCode:
    case ComponentKind::EncryptedQrCode:
    case ComponentKind::Barcode:
      return true;
    default:
      return false;
  }
}

LabelValues bindRecord(const LabelProject& design, const Record& record,
                       std::vector<LabelProblem>* problems) {
  LabelValues values(design.components.size());
  for (size_t i = 0; i < design.components.size(); ++i) {
    const LabelComponent& c = design.components[i];
    if (!isRecordBound(c)) continue;
    const size_t field = static_cast<size_t>(c.boundField);
    // Column 3 needs at least three fields and reads fields[2]; the two cases give different
    // problem texts.
    if (field > record.fields.size() || record.fields[field - 1].empty()) {
      values[i].source = ComponentValue::Source::Missing;
      if (problems) {
        const char* what = field > record.fields.size() ? "缺失" : "为空";
        problems->push_back(
            {record.number, c.number, c.kind, "第 " + std::to_string(field) + " 列数据" + what});
      }
      continue;
    }
    values[i].source = ComponentValue::Source::Record;
    values[i].text = record.fields[field - 1];
  }
  return values;
}

}  // namespace lp
