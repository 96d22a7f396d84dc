#include "Failure.h"

#include <cwchar>

namespace vistrel_view {

std::wstring HresultText(HRESULT hr) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

void ThrowIfFailed(HRESULT hr, ExitCode code, const std::wstring& what) {
  if (FAILED(hr)) throw Failure{code, what + L" (HRESULT " + HresultText(hr) + L")"};
}

}  // namespace vistrel_view
