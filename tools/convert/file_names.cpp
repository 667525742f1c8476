#include "file_names.h"

namespace convert {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte, 80h..FFh

// The length of the valid UTF-8 sequence at p (left bytes available) and its
// code point, or 0 when the bytes there are no valid UTF-8: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a code
// point beyond U+10FFFF.
int Utf8Sequence(const unsigned char* p, qsizetype left, char32_t& code) {
  const unsigned char lead = p[0];
  int length = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
  QString name;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype at = 0; at < bytes.size();) {
    char32_t code = 0;
    const int length = Utf8Sequence(p + at, bytes.size() - at, code);
    if (length == 0) {
      name += QChar(char16_t(kEscapeBase + p[at]));
      ++at;
    } else {
      name += QString::fromUcs4(&code, 1);
      at += length;
    }
  }
  return name;
}

QByteArray FileNameBytes(const QString& name) {
  QByteArray bytes;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      bytes += name.mid(i, 2).toUtf8();
      ++i;
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      bytes += char(c - kEscapeBase);
    } else {
      bytes += QString(QChar(c)).toUtf8();
    }
  }
  return bytes;
}

}  // namespace convert
