// Component records: the per-kind field layouts, parseComponent and formatComponent.
#include "project/label_component.h"

#include <algorithm>
#include <ctime>
#include <iterator>

#include "common/gbk.h"
#include "common/text_utils.h"
#include "project/component_record.h"

namespace lp {
namespace {

using F = RecordField;

// clang-format off
constexpr F kText[] = {F::Left, F::Top, F::Width, F::Height, F::FontName, F::FontSize, F::Bold,
                       F::Italic, F::BoundSource, F::BoundSourceType, F::BoundTable,
                       F::BoundField, F::BoundOption, F::Note, F::Content, F::TailNumber};
// Each layout lists fields f1 onward in record order and leaves out f0, the kind, so a record has
// one field more than its layout.
constexpr F kPicture[] = {F::Left, F::Top, F::Width, F::Height, F::BoundSource,
                          F::BoundSourceType, F::BoundTable, F::BoundField, F::BoundOption,
                          F::Note, F::PictureSource, F::TailNumber};
constexpr F kDate[] = {F::Left, F::Top, F::Width, F::Height, F::FontName, F::FontSize, F::Bold,
                       F::Italic, F::BoundSource, F::BoundSourceType, F::BoundTable,
                       F::BoundField, F::BoundOption, F::Note, F::DateFormat, F::TailNumber};
constexpr F kQrCode[] = {F::Left, F::Top, F::Width, F::Height, F::BoundSource,
                         F::BoundSourceType, F::BoundTable, F::BoundField, F::BoundOption,
                         F::Note, F::Content, F::TailNumber};
constexpr F kEncryptedQrCode[] = {F::Left, F::Top, F::Width, F::Height, F::BoundSource,
                                  F::BoundSourceType, F::BoundTable, F::BoundField,
                                  F::BoundOption, F::Note, F::Content, F::EncryptionKey,
                                  F::TailNumber};
constexpr F kAutoNumber[] = {F::Left, F::Top, F::Width, F::Height, F::FontName, F::FontSize,
                             F::Bold, F::Italic, F::BoundSource, F::BoundSourceType,
                             F::BoundTable, F::BoundField, F::BoundOption, F::Note,
                             F::NumberText, F::NumberStart, F::NumberLimit, F::NumberStep,
                             F::NumberDescending, F::TailNumber};
constexpr F kShape[] = {F::Left, F::Top, F::Width, F::Height, F::BoundSource,
                        F::BoundSourceType, F::BoundTable, F::BoundField, F::BoundOption,
                        F::Note, F::ShapeType, F::PenWidth, F::CornerSize, F::LineVertical,
                        F::PenType, F::BrushType, F::BrushColour, F::TailNumber};
constexpr F kBarcode[] = {F::Left, F::Top, F::Width, F::Height, F::BoundSource,
                          F::BoundSourceType, F::BoundTable, F::BoundField, F::BoundOption,
                          F::Note, F::Content, F::BarcodeType, F::BarcodeOption, F::BarcodeFlag,
                          F::TailNumber};
// Symbol records carry FontName but no FontSize, Bold or Italic, so parsing never sets those
// three.
constexpr F kSymbol[] = {F::Left, F::Top, F::Width, F::Height, F::FontName, F::BoundSource,
                         F::BoundSourceType, F::BoundTable, F::BoundField, F::BoundOption,
                         F::Note, F::ShapeType, F::SymbolNumber, F::SymbolText, F::SymbolNote,
                         F::TailNumber};

// clang-format on

struct FieldInfo {
  // kFieldInfo is indexed by the RecordField value, so its rows must follow the enum's order; the
  // static_assert checks only the row count.
  const char* name;
  FieldType type;
};

// clang-format off
constexpr FieldInfo kFieldInfo[] = {
    {"left", FieldType::Int},             {"top", FieldType::Int},
    {"width", FieldType::Int},            {"height", FieldType::Int},
    {"fontName", FieldType::Text},        {"fontSize", FieldType::Int},
    {"bold", FieldType::Bool},            {"italic", FieldType::Bool},
    {"boundSource", FieldType::Text},     {"boundSourceType", FieldType::Int},
    {"boundTable", FieldType::Text},      {"boundField", FieldType::Int},
    {"boundOption", FieldType::Int},      {"note", FieldType::Text},
    {"content", FieldType::Text},         {"pictureSource", FieldType::Text},
    {"dateFormat", FieldType::Int},       {"encryptionKey", FieldType::Text},
    {"numberText", FieldType::Text},      {"numberStart", FieldType::Text},
    {"numberLimit", FieldType::Int},      {"numberStep", FieldType::Int},
    {"numberDescending", FieldType::Int}, {"shapeType", FieldType::Int},
    {"penWidth", FieldType::Int},         {"cornerSize", FieldType::Int},
    {"lineVertical", FieldType::Int},     {"penType", FieldType::Int},
    {"brushType", FieldType::Int},        {"brushColour", FieldType::Int},
    {"barcodeType", FieldType::Int},      {"barcodeOption", FieldType::Int},
    {"barcodeFlag", FieldType::Bool},     {"symbolNumber", FieldType::Int},
    {"symbolText", FieldType::Text},      {"symbolNote", FieldType::Text},
    {"tailNumber", FieldType::Int},
};
// clang-format on
static_assert(std::size(kFieldInfo) == static_cast<size_t>(F::TailNumber) + 1);

// Both name tables are indexed by kind minus one: kind 1 takes the first entry, kind 9 the last.
constexpr const char* kKindNames[] = {"文本框",       "图片框", "日期框", "二维码", "加密二维码",
                                      "自动编码数字", "外形框", "条形码", "标志框"};
constexpr const char* kKindJsonNames[] = {"Text",   "Picture",         "Date",
                                          "QrCode", "EncryptedQrCode", "AutoNumber",
                                          "Shape",  "Barcode",         "Symbol"};

// Returns the int32_t member behind an integer field; nullptr for text fields and the three bool
// fields, which callers handle before asking.
int32_t* intField(LabelComponent& c, F f) {
  switch (f) {
    case F::Left:
      return &c.left;
    case F::Top:
      return &c.top;
    case F::Width:
      return &c.width;
    case F::Height:
      return &c.height;
    case F::FontSize:
      return &c.font.size;
    case F::BoundSourceType:
      return &c.boundSourceType;
    case F::BoundField:
      return &c.boundField;
    case F::BoundOption:
      return &c.boundOption;
    case F::DateFormat:
      return &c.dateFormat;
    case F::NumberLimit:
      return &c.numberLimit;
    case F::NumberStep:
      return &c.numberStep;
    case F::NumberDescending:
      return &c.numberDescending;
    case F::ShapeType:
      return &c.shapeType;
    case F::PenWidth:
      return &c.penWidth;
    case F::CornerSize:
      return &c.cornerSize;
    case F::LineVertical:
      return &c.lineVertical;
    case F::PenType:
      return &c.penType;
    case F::BrushType:
      return &c.brushType;
    case F::BrushColour:
      return &c.brushColour;
    case F::BarcodeType:
      return &c.barcodeType;
    case F::BarcodeOption:
      return &c.barcodeOption;
    case F::SymbolNumber:
      return &c.symbolNumber;
    case F::TailNumber:
      return &c.tailNumber;
    default:
      return nullptr;
  }
}

// Returns the string member behind a text field, nullptr otherwise; NumberStart is a text field
// here, as in kFieldInfo.
std::string* textField(LabelComponent& c, F f) {
  switch (f) {
    case F::FontName:
      return &c.font.name;
    case F::BoundSource:
      return &c.boundSource;
    case F::BoundTable:
      return &c.boundTable;
    case F::Note:
      return &c.note;
    case F::Content:
      return &c.content;
    case F::PictureSource:
      return &c.pictureSource;
    case F::EncryptionKey:
      return &c.encryptionKey;
    case F::NumberText:
      return &c.numberText;
    case F::NumberStart:
      return &c.numberStart;
    case F::SymbolText:
      return &c.symbolText;
    case F::SymbolNote:
      return &c.symbolNote;
    default:
      return nullptr;
  }
}

// True when the text reads back unchanged as one field of a "|"-separated record.
bool storableField(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A lead byte always takes the next byte as its pair, so a "|" second byte is not read as a
    // separator; a lead byte at the very end has no pair and would not read back.
    if (isLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 >= text.size()) return false;
      ++i;
    } else if (text[i] == '|') {
      return false;
    }
  }
  return true;
}

}  // namespace

// Any kind outside 1..9 gives an empty span, which parseComponent, formatComponent and
// withRecordFields all treat as an unknown kind.
std::span<const RecordField> recordLayout(int32_t kind) {
  switch (kind) {
    case 1:
      return kText;
    case 2:
      return kPicture;
    case 3:
      return kDate;
    case 4:
      return kQrCode;
    case 5:
      return kEncryptedQrCode;
    case 6:
      return kAutoNumber;
    case 7:
      return kShape;
    case 8:
      return kBarcode;
    case 9:
      return kSymbol;
    default:
      return {};
  }
}

// There is no bounds check, so field must be one of the enum's values.
const char* recordFieldName(RecordField field) {
  return kFieldInfo[static_cast<size_t>(field)].name;
}

FieldType recordFieldType(RecordField field) { return kFieldInfo[static_cast<size_t>(field)].type; }

std::string recordFieldText(const LabelComponent& component, RecordField field) {
  // The bools are written as 1/0 and have no pointer accessor, so they are handled before the
  // lookups.
  switch (field) {
    case F::Bold:
      return component.font.bold ? "1" : "0";
    case F::Italic:
      return component.font.italic ? "1" : "0";
    case F::BarcodeFlag:
      return component.barcodeFlag ? "1" : "0";
    default:
      break;
  }
  // The accessors hand out pointers into the component; reading through them changes nothing.
  auto& c = const_cast<LabelComponent&>(component);
  if (const int32_t* v = intField(c, field)) return std::to_string(*v);
  // Each of the 37 fields is one of the 23 integers, the 11 texts or the 3 bools, so textField is
  // never null here; a new field must go into one of the accessors.
  return *textField(c, field);
}

void setRecordField(LabelComponent& component, RecordField field, std::string_view text) {
  switch (field) {
    case F::Bold:
      component.font.bold = parseInt(text) != 0;
      return;
    case F::Italic:
      component.font.italic = parseInt(text) != 0;
      return;
    case F::BarcodeFlag:
      // BarcodeFlag is true only for exactly 1, while Bold and Italic take any non-zero value: "2"
      // sets bold but clears the flag.
      component.barcodeFlag = parseInt(text) == 1;
      return;
    default:
      break;
  }
  // An integer field takes parseInt's result as it is; a text field keeps the UTF-8 text as given.
  if (int32_t* v = intField(component, field))
    *v = parseInt(text);
  else
    *textField(component, field) = text;
}

const char* kindJsonName(int32_t kind) {
  return kind >= 1 && kind <= 9 ? kKindJsonNames[kind - 1] : "";
}

int32_t kindFromJsonName(std::string_view name) {
  for (int32_t k = 1; k <= 9; ++k)
    if (name == kKindJsonNames[k - 1]) return k;
  return 0;
}

// Display name stored in the component; empty outside 1..9.
std::string kindNameOf(int32_t kind) {
  return kind >= 1 && kind <= 9 ? std::string(kKindNames[kind - 1]) : std::string();
}

std::optional<LabelComponent> parseComponent(std::string_view record, int64_t number) {
  const std::vector<std::string> fields = splitDoubleByteAware(record, '|');
  // Fewer than ten fields is refused for any kind. An unknown kind with ten or more fields passes,
  // gets an empty layout, and gives a component with only the number and kind set and an empty
  // name.
  if (fields.size() < 10) return std::nullopt;
  const int32_t kind = parseInt(fields[0]);
  const auto layout = recordLayout(kind);
  // For a known kind the count must match exactly: a Text record needs 17 fields, the kind plus
  // 16.
  if (!layout.empty() && fields.size() != layout.size() + 1) return std::nullopt;

  LabelComponent c;
  c.number = number;
  c.kind = kind;
  c.kindName = kindNameOf(kind);
  // The record is GBK; every field is decoded on its own, after the split, because a GBK
  // second byte may be "|".
  for (size_t i = 0; i < layout.size(); ++i)
    setRecordField(c, layout[i], gbkToUtf8(fields[i + 1]));
  // The load time is stamped with std::time, so parsing the same Date record twice gives
  // components that differ in loadedAt.
  if (kind == static_cast<int32_t>(ComponentKind::Date)) c.loadedAt = std::time(nullptr);
  return c;
}

std::string formatComponent(const LabelComponent& component) {
  const auto layout = recordLayout(component.kind);
  if (layout.empty()) return {};
  std::string record = std::to_string(component.kind);
  // Fields are written in layout order after the kind, mirroring parseComponent, so each field
  // reads back on parsing.
  for (RecordField f : layout) {
    bool replaced = false;
    // Each field is converted to GBK before the check because storableField scans GBK lead bytes;
    // a character GBK lacks sets replaced and empties the whole record.
    const std::string text = utf8ToGbk(recordFieldText(component, f), replaced);
    if (replaced || !storableField(text)) return {};
    record += '|';
    record += text;
  }
  return record;
}

std::string withRecordFields(std::string_view record, const LabelComponent& component,
                             std::span<const RecordField> fields) {
  std::vector<std::string> parts = splitDoubleByteAware(record, '|');
  // Checked so that parts[0] can be read.
  if (parts.empty()) return {};
  // The kind comes from the stored record, not from component.kind, so the record's own layout
  // decides the positions.
  const auto layout = recordLayout(parseInt(parts[0]));
  if (layout.empty() || parts.size() != layout.size() + 1) return {};
  for (RecordField f : fields) {
    const auto at = std::find(layout.begin(), layout.end(), f);
    // A requested field that the record's kind does not have is skipped, not refused.
    if (at == layout.end()) continue;
    bool replaced = false;
    std::string text = utf8ToGbk(recordFieldText(component, f), replaced);
    if (replaced || !storableField(text)) return {};
    // The +1 skips the kind at parts[0]; e.g. Width is layout index 2, so it replaces parts[3].
    parts[static_cast<size_t>(at - layout.begin()) + 1] = std::move(text);
  }
  std::string out = parts[0];
  // Untouched parts are joined again exactly as they were split, keeping their bytes.
  for (size_t i = 1; i < parts.size(); ++i) out += '|' + parts[i];
  return out;
}

}  // namespace lp
