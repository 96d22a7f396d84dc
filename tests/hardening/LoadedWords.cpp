// Prints the pointer-sized word at each RVA given on the command line (in
// hexadecimal), read from a DLL as loaded: what the loader and the DLL's
// start-up made of the data there. The DLL is Vistrel.dll beside this
// program, or the one named by --dll PATH.
#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  const wchar_t* path = L"Vistrel.dll";
  if (argc > 2 && std::wcscmp(argv[1], L"--dll") == 0) {
    path = argv[2];
    first = 3;
  }
  HMODULE dll = LoadLibraryW(path);
  if (!dll) {
    std::fprintf(stderr, "cannot load %ls (error %lu)\n", path, GetLastError());
    return 1;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(dll);
  for (int i = first; i < argc; ++i) {
    const uintptr_t rva = std::wcstoul(argv[i], nullptr, 16);
    uintptr_t word;
    std::memcpy(&word, base + rva, sizeof word);
    std::printf("0x%" PRIxPTR " 0x%" PRIxPTR "\n", rva, word);
  }
  FreeLibrary(dll);
  return 0;
}
