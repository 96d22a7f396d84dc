#include <cwchar>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {

Outcome BuildPathBeside(const wchar_t* filePath, const wchar_t* fileName, WideString& fullPath) {
  const wchar_t* separator = nullptr;
  for (const wchar_t* c = filePath; *c != L'\0'; ++c) {
    if (*c == L'\\' || *c == L'/') separator = c;
  }
  if (separator == nullptr) return Outcome::kFailed;
  WideString result;
  if (!result.assign(filePath, static_cast<size_t>(separator - filePath)) || !result.append(L"\\", 1) ||
      !result.append(fileName, std::wcslen(fileName))) {
    return Outcome::kOutOfMemory;
  }
  fullPath.swap(result);
  return Outcome::kDone;
}

Outcome BuildPathBesideExecutable(const wchar_t* fileName, WideString& fullPath) {
  WideString executable;
  const Outcome found = GetExecutablePath(executable);
  return found == Outcome::kDone ? BuildPathBeside(executable.c_str(), fileName, fullPath) : found;
}

}  // namespace vistrel
