// Prints the CheckSum in a PE file's header and the checksum imagehlp's
// MapFileAndCheckSumW computes for the file, in hexadecimal: the system's
// own algorithm, not one written again here.
#include <windows.h>

#include <imagehlp.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: PeChecksum FILE\n");
    return 2;
  }
  DWORD header = 0, computed = 0;
  const DWORD result = MapFileAndCheckSumW(argv[1], &header, &computed);
  if (result != CHECKSUM_SUCCESS) {
    std::fprintf(stderr, "MapFileAndCheckSumW failed with %lu\n", result);
    return 1;
  }
  std::printf("0x%08lx 0x%08lx\n", header, computed);
  return 0;
}
