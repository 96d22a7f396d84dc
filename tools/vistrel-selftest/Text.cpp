/*
 * Converts UTF-16 to UTF-8, builds strings printf-style and writes UTF-8 text to the standard
 * streams. Both print functions go through Write, which converts back to UTF-16 for a console and
 * otherwise passes the bytes on unchanged. A failed write is dropped silently, so callers are
 * never told of it.
 */
#include "Text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vistrel_selftest {
namespace {

void Write(DWORD standardHandle, const std::string& text) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16; adapter names need not be ASCII.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // WriteFile may take only part of the text, so the loop resumes at `done`; the zero check keeps
  // a write without progress from looping forever.
  for (size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &bytes[0], size, nullptr, nullptr);
  return bytes;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Measuring uses up a va_list, so the first pass runs on a copy and the second on the original.
  va_list copy;
  va_copy(copy, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // The extra byte holds vsnprintf's terminator: "42" measures 2, needs 3 and comes back as 2
  // characters. A negative size, meaning failure, gives an empty string.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  return std::string(buffer.data(), static_cast<size_t>(size > 0 ? size : 0));
}

void PrintOut(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }

void PrintError(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

}  // namespace vistrel_selftest
