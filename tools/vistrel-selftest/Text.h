// Text for the console and the report: UTF-8 throughout.
#pragma once

#include <string>

namespace vistrel_selftest {

std::string Utf8(const std::wstring& text);

// printf into a std::string.
#if defined(__GNUC__)
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
std::string Format(const char* format, ...);
#endif

// Writes `text` to standard output (or error) at once: a line of progress
// shows as soon as its check is done.
void PrintOut(const std::string& text);
void PrintError(const std::string& text);

}  // namespace vistrel_selftest
