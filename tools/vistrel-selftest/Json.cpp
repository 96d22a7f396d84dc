/*
 * Quotes and escapes text byte by byte, which leaves multi-byte UTF-8 sequences whole.
 */
#include "Json.h"

#include "Text.h"

namespace vistrel_selftest {

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\b': json += "\\b"; break;
      case '\f': json += "\\f"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          json += Format("\\u%04X", byte);
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

}  // namespace vistrel_selftest
