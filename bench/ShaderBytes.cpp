/*
 * Loads both shader files whole into memory, looking in the running executable's directory rather
 * than the current one.
 */
#include "ShaderBytes.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace vistrel_bench {
namespace {

std::wstring BesideThisProgram(const wchar_t* fileName) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, so it is dropped as a failed call's 0 is.
  // With no separator, npos + 1 wraps to 0 and only fileName remains.
  std::wstring result(path, length < MAX_PATH ? length : 0);
  result.erase(result.find_last_of(L"\\/") + 1);
  return result + fileName;
}

bool ReadWhole(const wchar_t* fileName, std::vector<uint8_t>& bytes) {
  FILE* file = _wfopen(BesideThisProgram(fileName).c_str(), L"rb");
  if (!file) return false;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  return !bytes.empty();
}

}  // namespace

bool ReadShaderBytes(ShaderBytes& shaders) {
  return ReadWhole(L"GeneralVertexShader.cso", shaders.vertex) && ReadWhole(L"GeneralPixelShader.cso", shaders.pixel);
}

}  // namespace vistrel_bench
