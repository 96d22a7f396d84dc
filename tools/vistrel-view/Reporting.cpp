
#include "Reporting.h"

#include <cwchar>

namespace vistrel_view {

namespace {

bool IsDiskFull(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) ||
         hr == STG_E_MEDIUMFULL;
}

}  // namespace

std::wstring HresultText(HRESULT hr) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

void ThrowIfFailed(HRESULT hr, ExitCode code, const std::wstring& what) {
  if (FAILED(hr)) throw Failure{code, what + L" (HRESULT " + HresultText(hr) + L")"};
}

void ThrowIfFileFailed(HRESULT hr, ExitCode code, const std::wstring& what) {
  if (hr == E_ACCESSDENIED || hr == STG_E_ACCESSDENIED) throw Failure{code, what + L": access denied"};
  if (IsDiskFull(hr)) throw Failure{code, what + L": the disk is full"};
  ThrowIfFailed(hr, code, what);
}

namespace {

void WriteText(DWORD standardHandle, const std::wstring& text) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  const int length = static_cast<int>(text.size());
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

}  // namespace

void PrintToStdout(const std::wstring& text) { WriteText(STD_OUTPUT_HANDLE, text); }

void PrintToStderr(const std::wstring& text) { WriteText(STD_ERROR_HANDLE, text); }

}  // namespace vistrel_view
