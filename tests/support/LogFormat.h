// How the call log prints argument values. The rules, with examples, are
// listed at the top of RecordingDevice.h.
#pragma once

#include <d3d10.h>

#include <cstddef>
#include <string>

namespace vistrel_test {

std::string FormatFloat(float value);
std::string FormatHresult(HRESULT hr);
std::string FormatIid(REFIID iid);
// "<N bytes>" for data the device reads N bytes of; "null" for no data.
std::string FormatBytes(const void* data, size_t size);
std::string FormatBindFlags(UINT flags);
std::string FormatCpuAccessFlags(UINT flags);

// Arg(value) prints one argument; Args(a, b, ...) prints them joined by ", ".
// Any fake or device-made object prints as its name (see NameOf).
inline std::string Arg(const std::string& preformatted) { return preformatted; }
std::string Arg(UINT value);
std::string Arg(INT value);
std::string Arg(SIZE_T value);
std::string Arg(float value);
std::string Arg(const IUnknown* object);
std::string Arg(DXGI_FORMAT format);
std::string Arg(D3D10_PRIMITIVE_TOPOLOGY topology);
std::string Arg(D3D10_USAGE usage);
std::string Arg(D3D10_INPUT_CLASSIFICATION classification);
std::string Arg(const D3D10_VIEWPORT& viewport);
std::string Arg(const D3D10_RECT& rect);
std::string Arg(const D3D10_BOX& box);
std::string Arg(const D3D10_BUFFER_DESC& desc);
std::string Arg(const D3D10_INPUT_ELEMENT_DESC& element);

// "null", or the value `item` points to.
template <class T>
std::string Ptr(const T* item) {
  return item ? Arg(*item) : std::string("null");
}

// "null", or "[a, b, ...]" with `count` items.
template <class T>
std::string List(const T* items, UINT count) {
  if (!items) return "null";
  std::string text = "[";
  for (UINT i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += Arg(items[i]);
  }
  return text + "]";
}

inline std::string Args() { return ""; }

template <class First, class... Rest>
std::string Args(const First& first, const Rest&... rest) {
  std::string text = Arg(first);
  ((text += ", ", text += Arg(rest)), ...);
  return text;
}

}  // namespace vistrel_test
