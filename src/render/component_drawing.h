// The picture routines the loader, the record reader and the renderer share: fitting pictures
// to a box, QR pictures, the placeholder picture, encrypted content; text wrapping and date
// texts; and the preparation of Picture and QR code components when the project loads.
// Pictures travel as encoded bytes (BMP as produced by encodeBmp); texts are UTF-8.
#pragma once

#include <QImage>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "project/label_component.h"
#include "project/project_file.h"

namespace lp {

// The QR picture of a QR code component: level Q, smallest version, one-module margin,
// `width` pixels square (one pixel per module for a width below 1). Null when the content does
// not fit.
QImage makeQrImage(std::string_view content, int width);

// "&&&" + the content's GBK bytes enciphered with RC4 (keyed by the key's GBK bytes) as
// upper-case hexadecimal; the content unchanged when the key is empty; "&&&" alone for an empty
// content. Characters GBK cannot hold are enciphered as "?".
std::string encryptContent(std::string_view content, std::string_view key);

// Breaks the text into lines of at most boxWidth: an ASCII character has narrowCharWidth, any
// other character (double-byte in the Chinese code page) wideCharWidth. Lines are joined with CR LF; after maxLines lines the rest is dropped, but the first
// line is always kept. A line holds at least one character, however narrow the box.
std::string wrapText(std::string_view text, int boxWidth, int wideCharWidth, int narrowCharWidth,
                     int maxLines);

// Date text of a Date component: "2026年01月05日", "08:03:09", both with a space between, or ""
// for a code outside the three. The first form uses the current local time.
std::string dateText(DateFormat format);
std::string dateText(DateFormat format, const std::tm& time);

// Prepares the accepted components of one load: QR codes become square; a Picture component
// gets the bytes of its picture, from a project-file entry ("$&$" key) or from a file of at most
// limits::kMaxPictureFileBytes, each picture checked by decoding it once. A component whose
// picture is missing, undecodable or too large keeps empty `pictureAsLoaded`: the renderer draws
// the "[双击设置图片]" placeholder for it. Other kinds are left as they are.
void prepareComponents(std::vector<LabelComponent>& components, const ProjectFile& file);
// The same for one component.
void prepareComponent(LabelComponent& component, const ProjectFile& file);

}  // namespace lp
