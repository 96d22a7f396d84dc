// Vistrel.dll loaded at run time, the way a host loads it: LoadLibraryW and
// GetProcAddress("CreateConverterObject"). Objects are destroyed with
// DestroyRenderingPipelinePlugin, as a GCC-built host must.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "RenderingPipelinePlugin.h"

namespace vistrel_view {

struct PluginObjectDeleter {
  void operator()(IRenderingPipelinePlugin* plugin) const { DestroyRenderingPipelinePlugin(plugin); }
};
using PluginObject = std::unique_ptr<IRenderingPipelinePlugin, PluginObjectDeleter>;

class PluginModule {
 public:
  // An empty path means Vistrel.dll beside the executable.
  // Throws Failure(kExitNoPlugin).
  explicit PluginModule(const std::wstring& path);
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  ~PluginModule();

  // Throws Failure(kExitNoPlugin) when the factory fails. Every object must be
  // destroyed before this module is.
  PluginObject CreateObject() const;

 private:
  std::wstring path_;
  HMODULE module_ = nullptr;
  CreateConverterObjectFunction create_ = nullptr;
};

}  // namespace vistrel_view
