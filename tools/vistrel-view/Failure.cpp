/*
 * Turns a failed HRESULT into a thrown Failure; the file variant words access denial and a full
 * disk plainly and leaves other codes to the general one.
 */
#include "Failure.h"

#include <cwchar>

namespace vistrel_view {
namespace {

// FileStream reports a short write as STG_E_MEDIUMFULL, so that counts beside the Win32 codes.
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

}  // namespace vistrel_view
