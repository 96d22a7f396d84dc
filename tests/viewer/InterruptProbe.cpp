// The viewer's output file held at one point of its life until
// interrupt-cases.sh signals this process: "writing PATH" with the new file
// half written, "written PATH" with it moved into place. The viewer's own
// interrupt handling decides how the process ends; ending otherwise is a
// failure (99).
#include <windows.h>

#include <string>

#include "ImageWriting.h"
#include "Reporting.h"

int wmain(int argc, wchar_t** argv) {
  using namespace vistrel_view;
  if (argc != 3) return 64;
  const std::wstring mode = argv[1];
  const std::wstring path = argv[2];
  HandleInterrupts();
  SetLineOnceWritten(L"wrote " + path + L"\n");
  try {
    OutputFile output(path);
    const char bytes[] = "a new file";
    ULONG written = 0;
    output.stream()->Write(bytes, sizeof bytes - 1, &written);
    if (mode == L"written") output.Replace();
    PrintToStderr(L"ready\n");
    Sleep(60000);
  } catch (const Failure& failure) {
    PrintToStderr(failure.message + L"\n");
    return failure.code;
  }
  return 99;
}
