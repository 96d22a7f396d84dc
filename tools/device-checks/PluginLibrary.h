// Loads the built Vistrel.dll the way a host does and hands out its objects.
#pragma once

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "RenderingPipelinePlugin.h"

namespace vistrel_test {

// Loads the plug-in DLL, looks up its factory function and wraps each created object in a smart
// pointer that gives it back through DestroyRenderingPipelinePlugin. PluginLibrary owns the module
// handle and frees it in its destructor. Destroy every PluginPtr before the library that made it,
// or the object's code may already be unloaded.
struct PluginDeleter {
  void operator()(IRenderingPipelinePlugin* plugin) const { DestroyRenderingPipelinePlugin(plugin); }
};
using PluginPtr = std::unique_ptr<IRenderingPipelinePlugin, PluginDeleter>;

class PluginLibrary {
 public:
  explicit PluginLibrary(const wchar_t* path = L"Vistrel.dll") : module_(LoadLibraryW(path)) {
    if (!module_) {
      // Read at once, before building the message can change the thread's last error.
      const DWORD error = GetLastError();
      // A process loads DLLs of its own architecture only.
      throw std::runtime_error("the library could not be loaded (Windows error " + std::to_string(error) +
                               (error == ERROR_BAD_EXE_FORMAT ? ": a DLL of the other architecture)" : ")"));
    }
    factory_ = reinterpret_cast<CreateConverterObjectFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "CreateConverterObject")));
    if (!factory_) {
      // A constructor that throws gets no destructor call, so the module is released here.
      FreeLibrary(module_);
      throw std::runtime_error("CreateConverterObject is not exported");
    }
  }
  // A copy would call FreeLibrary a second time for one LoadLibraryW.
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary() { FreeLibrary(module_); }

  HMODULE module() const { return module_; }
  CreateConverterObjectFunction factory() const { return factory_; }

  PluginPtr Create() const {
    IRenderingPipelinePlugin* plugin = nullptr;
    if (factory_(&plugin) != 1 || plugin == nullptr) throw std::runtime_error("CreateConverterObject failed");
    return PluginPtr(plugin);
  }

 private:
  HMODULE module_;
  CreateConverterObjectFunction factory_ = nullptr;
};

}  // namespace vistrel_test
