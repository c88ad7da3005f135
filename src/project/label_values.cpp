/*
 * Formats one label problem for the user: a record prefix only when the record is positive, a kind
 * name only for a known kind.
 */
#include "project/label_values.h"

#include "project/label_component.h"

namespace lp {

std::string formatProblem(const LabelProblem& p) {
  std::string out;
  if (p.record > 0) out = "记录 " + std::to_string(p.record) + "，";
  out += "部件 " + std::to_string(p.component);
  const std::string kind = kindNameOf(p.kind);
  if (!kind.empty()) out += "（" + kind + "）";
  return out + "：" + p.reason;
}

}  // namespace lp
