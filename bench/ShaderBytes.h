// The two compiled shaders, read once from the files beside this program
// (the ones the plug-in reads), for creating shaders from memory.
#pragma once

#include <cstdint>
#include <vector>

namespace vistrel_bench {

struct ShaderBytes {
  std::vector<uint8_t> vertex;
  std::vector<uint8_t> pixel;
};

// False when either file is missing or empty.
bool ReadShaderBytes(ShaderBytes& shaders);

}  // namespace vistrel_bench
