// Which kind of Windows process a DLL file is built for, read from its PE
// header, so that a plug-in of the other architecture (which LoadLibrary
// refuses with ERROR_BAD_EXE_FORMAT) can be named as such.
#pragma once

#include <windows.h>

#include <string>

namespace vistrel_view {

enum class Architecture { kUnknown, kX86, kX64 };

// What this viewer is built as.
constexpr Architecture kOwnArchitecture = sizeof(void*) == 8 ? Architecture::kX64 : Architecture::kX86;

// "32-bit" or "64-bit", and "x86" or "x64", for known architectures.
inline const wchar_t* BitsOf(Architecture architecture) {
  return architecture == Architecture::kX64 ? L"64-bit" : L"32-bit";
}
inline const wchar_t* NameOf(Architecture architecture) {
  return architecture == Architecture::kX64 ? L"x64" : L"x86";
}

// The machine of the file's PE header; kUnknown when the file cannot be read
// or is not a PE image of either kind.
inline Architecture ArchitectureOf(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Architecture::kUnknown;
  auto readAt = [file](LONG offset, void* into, DWORD size) {
    DWORD read = 0;
    return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(file, into, size, &read, nullptr) && read == size;
  };
  IMAGE_DOS_HEADER dos = {};
  DWORD signature = 0;
  IMAGE_FILE_HEADER header = {};
  const bool isImage = readAt(0, &dos, sizeof dos) && dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
                       readAt(dos.e_lfanew, &signature, sizeof signature) && signature == IMAGE_NT_SIGNATURE &&
                       readAt(dos.e_lfanew + static_cast<LONG>(sizeof signature), &header, sizeof header);
  CloseHandle(file);
  if (!isImage) return Architecture::kUnknown;
  switch (header.Machine) {
    case IMAGE_FILE_MACHINE_I386:
      return Architecture::kX86;
    case IMAGE_FILE_MACHINE_AMD64:
      return Architecture::kX64;
  }
  return Architecture::kUnknown;
}

}  // namespace vistrel_view
