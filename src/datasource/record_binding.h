// Binding a data record to a design: the one function that says what each bound component of a
// label shows for one record. Only Text, QrCode, EncryptedQrCode and Barcode components take
// values from a record; the others always show their design.
#pragma once

#include <vector>

#include "datasource/record_source.h"
#include "project/label_project.h"
#include "project/label_values.h"

namespace lp {

// True when the component takes its content from the column `boundField` of each record.
bool isRecordBound(const LabelComponent& component);

// The values of every component for `record`.
// A bound component whose field is missing or empty in the record is Missing (left blank on the
// label) and reported in `problems` with the record's number.
LabelValues bindRecord(const LabelProject& design, const Record& record,
                       std::vector<LabelProblem>* problems = nullptr);

}  // namespace lp
