// What a test puts in place of a shader file beside an isolated host: the
// good file, none, an empty one, a directory, a sparse file too large to
// read, or damaged byte code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Random.h"
#include "TestFiles.h"

namespace vistrel_test {

constexpr const wchar_t* kVertexShaderFile = L"GeneralVertexShader.cso";
constexpr const wchar_t* kPixelShaderFile = L"GeneralPixelShader.cso";
// A vertex shader whose inputs the plug-in's layout does not supply, built
// beside the tests.
constexpr const wchar_t* kMismatchedFile = L"MismatchedInputsVertexShader.cso";

// Beyond what a 32-bit process can hold in one vector; a 64-bit process
// reads it whole.
constexpr uint64_t kTooLarge = 0xA0000000ull;  // 2.5 GiB
// A size whose low 32 bits alone would read as a 5-byte file.
constexpr uint64_t kOver4GiB = 0x100000005ull;  // 4 GiB + 5
constexpr const char* kNoRoom = "the file system cannot hold a sparse file that large here";

enum class Content {
  kGood,
  kMissing,
  kEmpty,
  kDirectory,
  kTooLarge,
  kOver4GiB,
  kRandom,             // random bytes of the good file's length
  kFirstHalf,          // the good file cut in half
  kOtherStage,         // the other stage's good file
  kMismatchedInputs,   // kMismatchedFile
};

// The built file of that name beside the running program.
inline std::vector<uint8_t> BuiltFile(const wchar_t* name) { return ReadFileBytes(JoinPath(ExecutableDirectory(), name)); }

// Puts `content` at `path`, whatever is there now; `own` is the good file,
// `other` the other stage's. False when the file system cannot hold the
// large sparse file.
inline bool PutShaderFile(const std::wstring& path, Content content, const std::vector<uint8_t>& own,
                          const std::vector<uint8_t>& other) {
  RemoveFile(path);
  switch (content) {
    case Content::kGood: WriteFileBytes(path, own); return true;
    case Content::kMissing: return true;
    case Content::kEmpty: WriteFileBytes(path, {}); return true;
    case Content::kDirectory: MakeDirectory(path); return true;
    case Content::kTooLarge: return WriteSparseFile(path, kTooLarge);
    case Content::kOver4GiB: return WriteSparseFile(path, kOver4GiB);
    case Content::kFirstHalf:
      WriteFileBytes(path, std::vector<uint8_t>(own.begin(), own.begin() + own.size() / 2));
      return true;
    case Content::kOtherStage: WriteFileBytes(path, other); return true;
    case Content::kMismatchedInputs: WriteFileBytes(path, BuiltFile(kMismatchedFile)); return true;
    case Content::kRandom: {
      Random random(0xDA3A6EDull + own.size());
      std::vector<uint8_t> bytes(own.size());
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.Next32());
      WriteFileBytes(path, bytes);
      return true;
    }
  }
  return false;
}

}  // namespace vistrel_test
