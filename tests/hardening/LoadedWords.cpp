// Prints the pointer-sized word at each RVA given on the command line (in
// hexadecimal), read from Vistrel.dll as loaded beside this program: what the
// loader and the DLL's start-up made of the data there.
#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  HMODULE dll = LoadLibraryW(L"Vistrel.dll");
  if (!dll) {
    std::fprintf(stderr, "cannot load Vistrel.dll (error %lu)\n", GetLastError());
    return 1;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(dll);
  for (int i = 1; i < argc; ++i) {
    const uintptr_t rva = std::wcstoul(argv[i], nullptr, 16);
    uintptr_t word;
    std::memcpy(&word, base + rva, sizeof word);
    std::printf("0x%" PRIxPTR " 0x%" PRIxPTR "\n", rva, word);
  }
  FreeLibrary(dll);
  return 0;
}
