// Loads the built Vistrel.dll the way a host does (LoadLibraryW and
// GetProcAddress("CreateConverterObject")) and hands out its objects, which
// are destroyed with DestroyRenderingPipelinePlugin, as a GCC-built host must.
// The one loader of the viewer, the self-test and the tests.
#pragma once

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "RenderingPipelinePlugin.h"

namespace vistrel_test {

// Which kind of Windows process a DLL file is built for, read from its PE
// header, so that a plug-in of the other architecture (which LoadLibrary
// refuses with ERROR_BAD_EXE_FORMAT) can be named as such.
enum class Architecture { kUnknown, kX86, kX64 };

// What this program is built as.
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

struct PluginDeleter {
  void operator()(IRenderingPipelinePlugin* plugin) const { DestroyRenderingPipelinePlugin(plugin); }
};
using PluginPtr = std::unique_ptr<IRenderingPipelinePlugin, PluginDeleter>;

// Why the library or an object of it could not be had. what() says it in
// general terms; a program with words of its own tells it by `reason`.
class PluginLoadError : public std::runtime_error {
 public:
  enum class Reason {
    kMissing,            // no file at the path
    kOtherArchitecture,  // a DLL of the other architecture (`architecture`)
    kNotLoaded,          // LoadLibraryW failed otherwise
    kNoFactory,          // CreateConverterObject is not exported
    kFactoryFailed,      // CreateConverterObject returned no object
  };

  PluginLoadError(Reason reason, DWORD windowsError, Architecture architecture, const std::string& what)
      : std::runtime_error(what), reason(reason), windowsError(windowsError), architecture(architecture) {}

  Reason reason;
  DWORD windowsError;  // of LoadLibraryW; 0 where none
  Architecture architecture;
};

class PluginLibrary {
 public:
  // Throws PluginLoadError.
  explicit PluginLibrary(const std::wstring& path = L"Vistrel.dll") : path_(path), module_(LoadLibraryW(path.c_str())) {
    using Reason = PluginLoadError::Reason;
    if (!module_) {
      const DWORD error = GetLastError();
      const std::string what = "the library could not be loaded (Windows error " + std::to_string(error);
      if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        throw PluginLoadError(Reason::kMissing, error, Architecture::kUnknown, what + ")");
      }
      // A process loads DLLs of its own architecture only.
      const Architecture architecture =
          error == ERROR_BAD_EXE_FORMAT ? ArchitectureOf(path_) : Architecture::kUnknown;
      if (architecture != Architecture::kUnknown && architecture != kOwnArchitecture) {
        throw PluginLoadError(Reason::kOtherArchitecture, error, architecture,
                              what + ": a DLL of the other architecture)");
      }
      throw PluginLoadError(Reason::kNotLoaded, error, Architecture::kUnknown,
                            what + (error == ERROR_BAD_EXE_FORMAT ? ": a DLL of the other architecture)" : ")"));
    }
    factory_ = reinterpret_cast<CreateConverterObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "CreateConverterObject")));
    if (!factory_) {
      FreeLibrary(module_);
      throw PluginLoadError(Reason::kNoFactory, 0, Architecture::kUnknown, "CreateConverterObject is not exported");
    }
  }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary() { FreeLibrary(module_); }

  const std::wstring& path() const { return path_; }
  HMODULE module() const { return module_; }
  CreateConverterObjectFunction factory() const { return factory_; }

  // Throws PluginLoadError(kFactoryFailed). Every object must be destroyed
  // before the library is.
  PluginPtr Create() const {
    IRenderingPipelinePlugin* plugin = nullptr;
    if (factory_(&plugin) != 1 || plugin == nullptr) {
      throw PluginLoadError(PluginLoadError::Reason::kFactoryFailed, 0, Architecture::kUnknown,
                            "CreateConverterObject failed");
    }
    return PluginPtr(plugin);
  }

 private:
  std::wstring path_;
  HMODULE module_;
  CreateConverterObjectFunction factory_ = nullptr;
};

}  // namespace vistrel_test
