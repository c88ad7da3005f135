// Component records: the field layout of every kind, rejection rules, writing records back.
#include <gtest/gtest.h>

#include "common/gbk.h"
#include "project/component_record.h"
#include "project/label_component.h"

namespace lp {
namespace {

std::string gbk(const char* utf8) { return utf8ToGbk(utf8); }

struct KindCase {
  int kind;
  const char* record;  // UTF-8, converted to GBK
  void (*check)(const LabelComponent&);
};

// One record per kind with distinct values in every field, so a field read from the wrong
// position shows up.
const KindCase kKinds[] = {
    {1, "1|11|12|13|14|黑体|15|1|0|src|7|tab|3|0|note|文本内容|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.font.name, "黑体");
       EXPECT_EQ(c.font.size, 15);
       EXPECT_TRUE(c.font.bold);
       EXPECT_FALSE(c.font.italic);
       EXPECT_EQ(c.boundSource, "src");
       EXPECT_EQ(c.boundSourceType, 7);
       EXPECT_EQ(c.boundTable, "tab");
       EXPECT_EQ(c.boundField, 3);
       EXPECT_EQ(c.note, "note");
       EXPECT_EQ(c.content, "文本内容");
     }},
    {2, "2|11|12|13|14|NULL|0||0|0||$&$logo|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.pictureSource, "$&$logo");
       EXPECT_EQ(c.boundSource, "NULL");
       EXPECT_EQ(c.font, FontSpec{});
     }},
    {3, "3|11|12|13|14|宋体|9|0|1|src|7|tab|3|0|note|4|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.dateFormat, 4);
       EXPECT_TRUE(c.font.italic);
       EXPECT_NE(c.loadedAt, 0);
     }},
    {4, "4|11|12|13|14|src|7|tab|2|0|note|二维码内容|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.content, "二维码内容");
       EXPECT_EQ(c.boundField, 2);
     }},
    {5, "5|11|12|13|14|src|7|tab|2|1|note|CIPHER|key1|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.content, "CIPHER");
       EXPECT_EQ(c.encryptionKey, "key1");
       EXPECT_EQ(c.boundOption, 1);
     }},
    {6, "6|11|12|13|14|宋体|10|0|0|NULL|0||0|0||0001|0005|9999|2|1|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.numberText, "0001");
       EXPECT_EQ(c.numberStart, "0005");
       EXPECT_EQ(c.numberLimit, 9999);
       EXPECT_EQ(c.numberStep, 2);
       EXPECT_EQ(c.numberDescending, 1);
       EXPECT_EQ(c.font.size, 10);
     }},
    {7, "7|11|12|13|14|NULL|0||0|0||2|3|20|1|4|5|6|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.shapeType, 2);
       EXPECT_EQ(c.penWidth, 3);
       EXPECT_EQ(c.cornerSize, 20);
       EXPECT_EQ(c.lineVertical, 1);
       EXPECT_EQ(c.penType, 4);
       EXPECT_EQ(c.brushType, 5);
       EXPECT_EQ(c.brushColour, 6);
     }},
    {8, "8|11|12|13|14|NULL|0||0|0||6901234567892|2|3|1|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.content, "6901234567892");
       EXPECT_EQ(c.barcodeType, 2);
       EXPECT_EQ(c.barcodeOption, 3);
       EXPECT_TRUE(c.barcodeFlag);
     }},
    {9, "9|11|12|13|14|VemloICOFONT1|NULL|0||0|0||3|42|A|符号|99",
     [](const LabelComponent& c) {
       EXPECT_EQ(c.font.name, "VemloICOFONT1");
       EXPECT_EQ(c.font.size, 9);
       EXPECT_EQ(c.shapeType, 3);
       EXPECT_EQ(c.symbolNumber, 42);
       EXPECT_EQ(c.symbolText, "A");
       EXPECT_EQ(c.symbolNote, "符号");
     }},
};

TEST(ParseComponent, FieldLayoutOfEveryKind) {
  const char* names[] = {"文本框",       "图片框", "日期框", "二维码", "加密二维码",
                         "自动编码数字", "外形框", "条形码", "标志框"};
  const size_t counts[] = {17, 13, 17, 13, 14, 21, 19, 16, 17};
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const std::string record = gbk(k.record);
    auto c = parseComponent(record, 7);
    ASSERT_TRUE(c);
    EXPECT_EQ(recordLayout(k.kind).size() + 1, counts[k.kind - 1]);
    EXPECT_EQ(c->number, 7);
    EXPECT_EQ(c->kind, k.kind);
    EXPECT_EQ(c->kindName, names[k.kind - 1]);
    EXPECT_EQ(c->left, 11);
    EXPECT_EQ(c->top, 12);
    EXPECT_EQ(c->width, 13);
    EXPECT_EQ(c->height, 14);
    EXPECT_EQ(c->tailNumber, 99);
    k.check(*c);
    // Writing the record back gives the same bytes.
    EXPECT_EQ(formatComponent(*c), record);

    // One field more or less is rejected.
    EXPECT_FALSE(parseComponent(record + "|1", 1));
    EXPECT_FALSE(parseComponent(record.substr(0, record.rfind('|')), 1));
  }
}

TEST(ParseComponent, RejectionsAndUnknownKinds) {
  // A last field left empty disappears in the split, so the count no longer fits.
  EXPECT_FALSE(parseComponent("4|1|2|3|4|NULL|0||0|0||x|", 1));
  EXPECT_FALSE(parseComponent("", 1));
  EXPECT_FALSE(parseComponent("10|1|2|3|4|5|6|7|8", 1));  // fewer than 10 fields
  auto unknown = parseComponent("10|1|2|3|4|5|6|7|8|9|10|11", 3);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->kind, 10);
  EXPECT_EQ(unknown->kindName, "");
  EXPECT_EQ(unknown->left, 0);
  EXPECT_FALSE(unknown->isKnownKind());
  EXPECT_EQ(formatComponent(*unknown), "");
  auto junk = parseComponent("x|y|z|||||||||||||||", 1);  // kind 0: kept, not drawn
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->kind, 0);

  // "|" as the trail byte of a double-byte character (0x81 0x7C, "亅") does not split the
  // content, which is decoded after the split.
  auto qr = parseComponent("4|0|0|10|10|NULL|0||0|0||a\x81|b|0", 1);
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->content, "a亅b");
}

TEST(FormatComponent, RefusesTextsThatWouldNotReadBack) {
  LabelComponent c;
  c.kind = 4;
  c.content = "ok亅";  // GBK 81 7C: its trail byte is "|"
  const std::string record = formatComponent(c);
  EXPECT_EQ(record, "4|0|0|0|0||0||0|0||ok\x81||0");
  EXPECT_EQ(parseComponent(record, 1)->content, "ok亅");
  c.content = "a|b";
  EXPECT_EQ(formatComponent(c), "");
  c.content = "a snowman ☃ has no GBK code";
  EXPECT_EQ(formatComponent(c), "");
}

}  // namespace
}  // namespace lp
