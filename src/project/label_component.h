// One placed label component: geometry, font, binding fields and the fields of its kind.
// Lengths are tenths of a millimetre (one label pixel each); texts are UTF-8.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "project/label_font.h"

namespace lp {

enum class ComponentKind : int32_t {
  Text = 1,
  Picture = 2,
  Date = 3,
  QrCode = 4,
  EncryptedQrCode = 5,
  AutoNumber = 6,
  Shape = 7,
  Barcode = 8,
  Symbol = 9,
};

// The outline of a Shape component (its file code).
enum class ShapeType : int32_t { Line = 0, Rectangle = 1, RoundedRectangle = 2 };

// What a Date component shows (its file code); other codes show nothing.
enum class DateFormat : int32_t { Date = 1, Time = 2, DateAndTime = 3 };

// Immutable bytes shared by every copy that holds them: a picture file shown by many components
// (or copied with the project) is held once. Reads as a const std::string.
class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(std::string bytes)
      : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  bool empty() const { return !bytes_ || bytes_->empty(); }
  const std::string& str() const {
    static const std::string none;
    return bytes_ ? *bytes_ : none;
  }
  operator const std::string&() const { return str(); }

 private:
  std::shared_ptr<const std::string> bytes_;
};

struct LabelComponent {
  int64_t number = 0;    // i of its key "com" + i
  std::string kindName;  // kind name; "" for an unknown kind
  int32_t kind = 0;      // ComponentKind code (may be outside 1..9 for unknown kinds)
  int32_t spare = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t tailNumber = 0;
  FontSpec font;
  // Binding to a data-source field.
  std::string boundSource;  // "" or "NULL" = unbound
  int32_t boundSourceType = 0;
  std::string boundTable;
  int32_t boundField = 0;  // 1-based column; < 1 = unbound for printing
  int32_t boundOption = 0;
  std::string note;
  // Kind fields.
  std::string content;
  // Picture: the encoded bytes of the picture it shows, as stored in the project file or read
  // from its file; empty when there is none to show, and the renderer then draws the
  // "[双击设置图片]" placeholder.
  SharedBytes pictureAsLoaded;
  std::string pictureSource;    // file path or "$&$" entry key (Picture)
  std::time_t loadedAt = 0;     // Date
  int32_t dateFormat = 0;       // Date
  std::string encryptionKey;    // EncryptedQrCode
  std::string numberText;       // AutoNumber: current text, set by the renderer
  std::string numberStart;      // AutoNumber
  int32_t numberLimit = 0;
  int32_t numberStep = 0;
  int32_t numberDescending = 0;
  int32_t shapeType = 0;  // Shape: 0 line, 1 rectangle, 2 rounded rectangle; Symbol stores one too
  int32_t lineVertical = 0;
  int32_t penWidth = 0;
  int32_t cornerSize = 0;
  int32_t penType = 0;
  int32_t brushType = 0;
  int32_t brushColour = 0;
  int32_t barcodeType = 0;  // 0 = EAN-13
  int32_t barcodeOption = 0;
  bool barcodeFlag = false;
  int32_t symbolNumber = 0;
  std::string symbolText;
  std::string symbolNote;

  ComponentKind kindCode() const { return static_cast<ComponentKind>(kind); }
  ShapeType shape() const { return static_cast<ShapeType>(shapeType); }
  DateFormat dateShown() const { return static_cast<DateFormat>(dateFormat); }
  bool isKnownKind() const { return kind >= 1 && kind <= 9; }
};

// Kind name of a kind code 1..9, "" otherwise.
std::string kindNameOf(int32_t kind);

// Parses one decoded component record (GBK text, fields separated by "|"; its texts become
// UTF-8); nullopt when the record is rejected. Does not prepare pictures: the loader does that afterwards.
std::optional<LabelComponent> parseComponent(std::string_view record, int64_t number);

}  // namespace lp
