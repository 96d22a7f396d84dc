/*
 * Derives a sibling file's path by replacing the name after the last separator, starting from
 * either a given path or the running executable's.
 */
#include "shaderfiles/ShaderFiles.h"

namespace vistrel {

bool BuildPathBeside(const std::wstring& filePath, const wchar_t* fileName, std::wstring& fullPath) {
  const std::wstring::size_type separator = filePath.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  // C:\App\host.exe with a.cso gives C:\App\a.cso.
  std::wstring result = filePath.substr(0, separator);
  result += L'\\';
  result += fileName;
  fullPath.swap(result);
  return true;
}

bool BuildPathBesideExecutable(const wchar_t* fileName, std::wstring& fullPath) {
  std::wstring executable;
  return GetExecutablePath(executable) && BuildPathBeside(executable, fileName, fullPath);
}

}  // namespace vistrel
