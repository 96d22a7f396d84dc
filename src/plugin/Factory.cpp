#include "plugin/Vistrel.h"

// The library's one export. An allocation failure returns 0.
extern "C" int CreateConverterObject(IRenderingPipelinePlugin** out) {
  if (out == nullptr) return 0;
  auto* plugin = new vistrel::Vistrel();
  if (plugin == nullptr) return 0;
  *out = plugin;
  return 1;
}
