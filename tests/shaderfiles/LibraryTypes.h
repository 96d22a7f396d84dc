// The shader-file code's own types, to and from the standard ones the tests
// compare with, and its outcomes printed by name.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shaderfiles/ShaderFiles.h"

namespace vistrel {

inline void PrintTo(Outcome outcome, std::ostream* os) {
  *os << (outcome == Outcome::kDone ? "kDone" : outcome == Outcome::kFailed ? "kFailed" : "kOutOfMemory");
}

}  // namespace vistrel

namespace vistrel_test {

inline std::vector<uint8_t> VectorOf(const vistrel::ByteBuffer& bytes) { return {bytes.begin(), bytes.end()}; }

inline vistrel::ByteBuffer BufferOf(const std::vector<uint8_t>& bytes) {
  vistrel::ByteBuffer buffer;
  if (!buffer.resize(bytes.size())) throw std::bad_alloc();
  for (size_t i = 0; i < bytes.size(); ++i) buffer.data()[i] = bytes[i];
  return buffer;
}

inline std::wstring StringOf(const vistrel::WideString& text) { return {text.c_str(), text.size()}; }

inline vistrel::WideString WideStringOf(const std::wstring& text) {
  vistrel::WideString result;
  if (!result.assign(text.data(), text.size())) throw std::bad_alloc();
  return result;
}

}  // namespace vistrel_test
