// Whether two paths name one file, told by the file itself, so that a link, a
// relative path or any other spelling of it counts too.
#pragma once

#include <string>

namespace vistrel_view {

// True when both paths open and their files have the same volume serial
// number and file index; false when either does not exist or cannot be
// opened.
bool IsSameFile(const std::wstring& first, const std::wstring& second);

}  // namespace vistrel_view
