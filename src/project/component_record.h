// The field layout of component records: one table per kind gives the LabelComponent field at
// every position of the "|"-separated record. Parsing, writing and the JSON description all
// follow the same table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "project/label_component.h"

namespace lp {

enum class RecordField {
  Left,
  Top,
  Width,
  Height,
  FontName,
  FontSize,
  Bold,
  Italic,
  BoundSource,
  BoundSourceType,
  BoundTable,
  BoundField,
  BoundOption,
  Note,
  Content,
  PictureSource,
  DateFormat,
  EncryptionKey,
  NumberText,
  NumberStart,
  NumberLimit,
  NumberStep,
  NumberDescending,
  ShapeType,
  PenWidth,
  CornerSize,
  LineVertical,
  PenType,
  BrushType,
  BrushColour,
  BarcodeType,
  BarcodeOption,
  BarcodeFlag,
  SymbolNumber,
  SymbolText,
  SymbolNote,
  TailNumber,
};

enum class FieldType { Int, Bool, Text };

// Fields f1 .. f(count-1) of a record of kind 1..9 (f0 is the kind); empty for other kinds.
std::span<const RecordField> recordLayout(int32_t kind);
// Field name as used in the JSON description ("left", "fontName", "boundSource", ...).
const char* recordFieldName(RecordField field);
FieldType recordFieldType(RecordField field);

// The field as it is written in a record (UTF-8): text as it stands, integers in decimal, bools
// as 1/0.
std::string recordFieldText(const LabelComponent& component, RecordField field);
// Sets the field from its record text (integers as parseInt; Bold/Italic: non-zero; BarcodeFlag:
// integer equal to 1).
void setRecordField(LabelComponent& component, RecordField field, std::string_view text);

// Kind name for the JSON description: "Text", "Picture", ... ; "" outside 1..9.
const char* kindJsonName(int32_t kind);
// Kind code of a JSON kind name; 0 when unknown.
int32_t kindFromJsonName(std::string_view name);

// The record of a component of kind 1..9 (GBK, fields joined with "|"), the inverse of
// parseComponent. A text field that would not read back (a "|", or a character GBK cannot
// hold) cannot be stored: the result is then empty, as it is for other kinds.
std::string formatComponent(const LabelComponent& component);

// The stored record (GBK) with `fields` taken from `component`, every other field kept byte for
// byte; empty when the record is not one of a known kind or a new field cannot be stored (see
// formatComponent).
std::string withRecordFields(std::string_view record, const LabelComponent& component,
                             std::span<const RecordField> fields);

}  // namespace lp
