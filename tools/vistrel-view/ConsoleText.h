// Text for the user on stdout and stderr that reads right in any terminal: a
// console gets it as wide characters, a file or a pipe as UTF-8. (The C
// runtime's wide output turns non-ASCII characters into the ANSI code page,
// or drops them, and under Wine a Linux terminal sees the stream raw.)
#pragma once

#include <string>

namespace vistrel_view {

void PrintToStdout(const std::wstring& text);
void PrintToStderr(const std::wstring& text);

}  // namespace vistrel_view
