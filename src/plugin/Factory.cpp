#include <new>

#include "plugin/Vistrel.h"

// The library's one export. No exception may reach the host, whose compiler
// cannot unwind GCC's: an allocation failure returns 0.
extern "C" int CreateConverterObject(IRenderingPipelinePlugin** out) {
  if (out == nullptr) return 0;
  auto* plugin = new (std::nothrow) vistrel::Vistrel();
  if (plugin == nullptr) return 0;
  *out = plugin;
  return 1;
}
