/*
 * Loads the plug-in DLL, finds its factory function and creates objects with it. The constructor
 * either ends with both module_ and create_ set or throws, so CreateObject calls create_ without a
 * check. A failed load is sorted into a missing file, a DLL of another architecture or anything
 * else, so that the message can name the cause.
 */
#include "PluginModule.h"

#include "DllArchitecture.h"
#include "ExecutableFolder.h"
#include "Failure.h"

namespace vistrel_view {

PluginModule::PluginModule(const std::wstring& path)
    : path_(path.empty() ? ExecutableFolder() + L"Vistrel.dll" : path) {
  module_ = LoadLibraryW(path_.c_str());
  if (!module_) {
    // Read before GetFileAttributesW, which can overwrite the thread's last error.
    const DWORD error = GetLastError();
    if (GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
      throw Failure{kExitNoPlugin, L"the plug-in library " + path_ + L" does not exist"};
    }
    // A process loads DLLs of its own architecture only.
    const Architecture architecture = error == ERROR_BAD_EXE_FORMAT ? ArchitectureOf(path_) : Architecture::kUnknown;
    if (architecture != Architecture::kUnknown && architecture != kOwnArchitecture) {
      throw Failure{kExitNoPlugin, path_ + L" is a " + BitsOf(architecture) + L" DLL; this vistrel-view is " +
                                       BitsOf(kOwnArchitecture) + L" and needs the " + BitsOf(kOwnArchitecture) +
                                       L" (" + NameOf(kOwnArchitecture) + L") Vistrel.dll (Windows error " +
                                       std::to_wstring(error) + L")"};
    }
    throw Failure{kExitNoPlugin,
                  L"cannot load the plug-in library " + path_ + L" (Windows error " + std::to_wstring(error) + L")"};
  }
  create_ = reinterpret_cast<CreateConverterObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, "CreateConverterObject")));
  if (!create_) {
    // The destructor does not run when the constructor throws, so the module is released here.
    FreeLibrary(module_);
    throw Failure{kExitNoPlugin, path_ + L" does not export CreateConverterObject"};
  }
}

PluginModule::~PluginModule() { FreeLibrary(module_); }

PluginObject PluginModule::CreateObject() const {
  IRenderingPipelinePlugin* object = nullptr;
  // Success takes both a return of 1 and a non-null object; 1 with a null pointer still throws.
  if (create_(&object) != 1 || !object) {
    throw Failure{kExitNoPlugin, L"CreateConverterObject of " + path_ + L" failed"};
  }
  return PluginObject(object);
}

}  // namespace vistrel_view
