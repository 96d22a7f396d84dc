// vistrel-shader-compiler: compiles one HLSL entry point with D3DCompile and
// writes the byte code to a file.
//
//   vistrel-shader-compiler <source.hlsl> <entry> <profile> <output.cso>
//
// The compiler's messages go to stderr. Exits 0 on success, 1 on any failure
// (wrong arguments, unreadable source, compile error, unwritable output).
#include <windows.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ToUtf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  result.resize(static_cast<size_t>(size) - 1);
  return result;
}

bool ReadWholeFile(const wchar_t* path, std::vector<char>& contents) {
  FILE* file = _wfopen(path, L"rb");
  if (!file) return false;
  contents.clear();
  char chunk[4096];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) contents.insert(contents.end(), chunk, chunk + count);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

// Leaves no partial file behind, so a failed run never looks up to date.
bool WriteWholeFile(const wchar_t* path, const void* data, size_t size) {
  FILE* file = _wfopen(path, L"wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  ok = (fclose(file) == 0) && ok;
  if (!ok) _wremove(path);
  return ok;
}

// Prints the compiler's messages ending in exactly one line break; the blob
// may or may not end in a NUL or a line break of its own.
void PrintMessages(ID3DBlob* messages) {
  if (!messages) return;
  std::string text(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
  size_t end = text.find_last_not_of(std::string("\0\r\n ", 4));
  if (end == std::string::npos) return;
  text.resize(end + 1);
  fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    fputs("usage: vistrel-shader-compiler <source.hlsl> <entry> <profile> <output.cso>\n", stderr);
    return 1;
  }
  const wchar_t* sourcePath = argv[1];
  const std::string sourceName = ToUtf8(sourcePath);
  const std::string entry = ToUtf8(argv[2]);
  const std::string profile = ToUtf8(argv[3]);
  const wchar_t* outputPath = argv[4];

  std::vector<char> source;
  if (!ReadWholeFile(sourcePath, source)) {
    fprintf(stderr, "%s: cannot read the source file\n", sourceName.c_str());
    return 1;
  }

  ID3DBlob* code = nullptr;
  ID3DBlob* messages = nullptr;
  HRESULT result = D3DCompile(source.data(), source.size(), sourceName.c_str(), nullptr, nullptr, entry.c_str(),
                              profile.c_str(), D3DCOMPILE_ENABLE_STRICTNESS, 0, &code, &messages);
  PrintMessages(messages);  // warnings too, when it succeeds
  if (messages) messages->Release();
  if (FAILED(result) || !code) {
    fprintf(stderr, "%s: compiling %s as %s failed (HRESULT 0x%08lx)\n", sourceName.c_str(), entry.c_str(),
            profile.c_str(), static_cast<unsigned long>(result));
    if (code) code->Release();
    return 1;
  }

  bool written = WriteWholeFile(outputPath, code->GetBufferPointer(), code->GetBufferSize());
  code->Release();
  if (!written) {
    fprintf(stderr, "%s: cannot write the output file\n", ToUtf8(outputPath).c_str());
    return 1;
  }
  return 0;
}
