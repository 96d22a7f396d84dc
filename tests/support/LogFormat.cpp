/*
 * Turns Direct3D 10 argument values into the text that the call log compares and shows. The Arg
 * overloads are the entry points: simple values go straight through Printf, enums are looked up in
 * a table of names, and structs are put in braces by joining their fields with Args, which calls
 * Arg again for each field. A value that a table lacks is printed as a number instead of being
 * dropped, so an unexpected argument still shows up in the log. The functions keep no state apart
 * from their constant tables.
 */
#include "LogFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "FakeObjects.h"

namespace vistrel_test {
namespace {

// Cuts the result at 127 characters, so it suits the short formats used here and not text of open
// length. The values go through C varargs: each must match its format specifier exactly, and a
// std::string cannot be passed.
template <class... T>
std::string Printf(const char* format, T... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

struct Named {
  UINT value;
  const char* name;
};

// The array reference lets the compiler deduce N, so a table can grow without a count to maintain.
// A value outside the table keeps its type: DXGI_FORMAT value 29 has no entry and prints as
// "DXGI_FORMAT(29)".
template <size_t N>
std::string NameOrNumber(UINT value, const Named (&names)[N], const char* type) {
  for (const Named& entry : names)
    if (entry.value == value) return entry.name;
  return Printf("%s(%u)", type, value);
}

// Names each set bit that `names` knows; unknown bits stay as one hex number.
template <size_t N>
std::string FlagNames(UINT flags, const Named (&names)[N]) {
  // Without this case a zero would match no name, leave no remainder and print as an empty string.
  if (flags == 0) return "0";
  std::string text;
  for (const Named& entry : names) {
    if (!(flags & entry.value)) continue;
    if (!text.empty()) text += "|";
    text += entry.name;
    // Clearing the named bit leaves only the unknown ones for the end. Bind flags 0x89 print as
    // "D3D10_BIND_VERTEX_BUFFER|D3D10_BIND_SHADER_RESOURCE|0x80": 0x1 and 0x8 are named in table
    // order, and 0x80 remains.
    flags &= ~entry.value;
  }
  if (flags) text += (text.empty() ? "" : "|") + Printf("0x%X", flags);
  return text;
}

}  // namespace

// %.9g tells every two finite floats apart; zero's sign, infinities and NaN
// payloads are spelled out so that no two bit patterns print alike.
std::string FormatFloat(float value) {
  uint32_t bits;
  // memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
  std::memcpy(&bits, &value, sizeof bits);
  if (std::isnan(value)) return Printf("nan(0x%08X)", static_cast<unsigned>(bits));
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // -0.0f == 0 is true, so the sign has to be taken from signbit.
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Nine significant digits also show rounding: 0.1f prints as "0.100000001", while 0.5f stays
  // "0.5".
  return Printf("%.9g", static_cast<double>(value));
}

// HRESULT is signed and failure codes are negative, so both the table and the lookup use UINT;
// without the casts the braces would reject the narrowing. A code outside the table prints as
// eight hex digits, e.g. "0x80070002".
std::string FormatHresult(HRESULT hr) {
  static const Named names[] = {
      {static_cast<UINT>(S_OK), "S_OK"},
      {static_cast<UINT>(S_FALSE), "S_FALSE"},
      {static_cast<UINT>(E_FAIL), "E_FAIL"},
      {static_cast<UINT>(E_INVALIDARG), "E_INVALIDARG"},
      {static_cast<UINT>(E_OUTOFMEMORY), "E_OUTOFMEMORY"},
      {static_cast<UINT>(E_NOTIMPL), "E_NOTIMPL"},
      {static_cast<UINT>(E_POINTER), "E_POINTER"},
      {static_cast<UINT>(E_NOINTERFACE), "E_NOINTERFACE"},
      {static_cast<UINT>(DXGI_ERROR_DEVICE_REMOVED), "DXGI_ERROR_DEVICE_REMOVED"},
  };
  for (const Named& entry : names)
    if (entry.value == static_cast<UINT>(hr)) return entry.name;
  return Printf("0x%08X", static_cast<unsigned>(hr));
}

std::string FormatIid(REFIID iid) {
  struct NamedIid {
    IID iid;
    const char* name;
  };
  static const NamedIid names[] = {
      {__uuidof(IUnknown), "IID_IUnknown"},
      {__uuidof(ID3D10Device), "IID_ID3D10Device"},
      {__uuidof(ID3D10DeviceChild), "IID_ID3D10DeviceChild"},
      {__uuidof(ID3D10Resource), "IID_ID3D10Resource"},
      {__uuidof(ID3D10Buffer), "IID_ID3D10Buffer"},
      {__uuidof(ID3D10Texture2D), "IID_ID3D10Texture2D"},
      {__uuidof(ID3D10View), "IID_ID3D10View"},
      {__uuidof(ID3D10ShaderResourceView), "IID_ID3D10ShaderResourceView"},
      {__uuidof(ID3D10RenderTargetView), "IID_ID3D10RenderTargetView"},
      {__uuidof(ID3D10SamplerState), "IID_ID3D10SamplerState"},
      {__uuidof(ID3D10InputLayout), "IID_ID3D10InputLayout"},
      {__uuidof(ID3D10VertexShader), "IID_ID3D10VertexShader"},
      {__uuidof(ID3D10PixelShader), "IID_ID3D10PixelShader"},
  };
  for (const NamedIid& entry : names)
    if (entry.iid == iid) return entry.name;
  // Data1 is an unsigned long, hence %08lX. The layout is the usual registry form of a GUID, 38
  // characters with its braces, well within Printf's buffer.
  return Printf("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", iid.Data1, iid.Data2,
                iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4],
                iid.Data4[5], iid.Data4[6], iid.Data4[7]);
}

// Only tests the pointer and does not read the data. Null data prints as "null" whatever the size,
// so a caller that cares about the size logs it as an argument of its own.
std::string FormatBytes(const void* data, size_t size) {
  return data ? Printf("<%lu bytes>", static_cast<unsigned long>(size)) : "null";
}

std::string FormatBindFlags(UINT flags) {
  static const Named names[] = {
      {D3D10_BIND_VERTEX_BUFFER, "D3D10_BIND_VERTEX_BUFFER"},
      {D3D10_BIND_INDEX_BUFFER, "D3D10_BIND_INDEX_BUFFER"},
      {D3D10_BIND_CONSTANT_BUFFER, "D3D10_BIND_CONSTANT_BUFFER"},
      {D3D10_BIND_SHADER_RESOURCE, "D3D10_BIND_SHADER_RESOURCE"},
      {D3D10_BIND_STREAM_OUTPUT, "D3D10_BIND_STREAM_OUTPUT"},
      {D3D10_BIND_RENDER_TARGET, "D3D10_BIND_RENDER_TARGET"},
      {D3D10_BIND_DEPTH_STENCIL, "D3D10_BIND_DEPTH_STENCIL"},
  };
  return FlagNames(flags, names);
}

std::string FormatCpuAccessFlags(UINT flags) {
  static const Named names[] = {
      {D3D10_CPU_ACCESS_WRITE, "D3D10_CPU_ACCESS_WRITE"},
      {D3D10_CPU_ACCESS_READ, "D3D10_CPU_ACCESS_READ"},
  };
  return FlagNames(flags, names);
}

std::string Arg(UINT value) { return Printf("%u", value); }
std::string Arg(INT value) { return Printf("%d", value); }
// The cast makes %llu right in both 32-bit and 64-bit builds, where SIZE_T has different widths.
std::string Arg(SIZE_T value) { return Printf("%llu", static_cast<unsigned long long>(value)); }
std::string Arg(float value) { return FormatFloat(value); }
// Takes any interface pointer through its conversion to IUnknown, so new interfaces need no
// overload of their own.
std::string Arg(const IUnknown* object) { return NameOf(object); }

// An exact match for the enum type. Without such an overload the enum would be promoted to an
// integer and print as a bare number; the same holds for the other enum overloads below.
std::string Arg(DXGI_FORMAT format) {
  static const Named names[] = {
      {DXGI_FORMAT_UNKNOWN, "DXGI_FORMAT_UNKNOWN"},
      {DXGI_FORMAT_R32G32B32A32_FLOAT, "DXGI_FORMAT_R32G32B32A32_FLOAT"},
      {DXGI_FORMAT_R32G32B32_FLOAT, "DXGI_FORMAT_R32G32B32_FLOAT"},
      {DXGI_FORMAT_R16G16B16A16_FLOAT, "DXGI_FORMAT_R16G16B16A16_FLOAT"},
      {DXGI_FORMAT_R32G32_FLOAT, "DXGI_FORMAT_R32G32_FLOAT"},
      {DXGI_FORMAT_R8G8B8A8_UNORM, "DXGI_FORMAT_R8G8B8A8_UNORM"},
      {DXGI_FORMAT_R16G16_FLOAT, "DXGI_FORMAT_R16G16_FLOAT"},
      {DXGI_FORMAT_R32_FLOAT, "DXGI_FORMAT_R32_FLOAT"},
      {DXGI_FORMAT_R32_UINT, "DXGI_FORMAT_R32_UINT"},
      {DXGI_FORMAT_R16_UINT, "DXGI_FORMAT_R16_UINT"},
      {DXGI_FORMAT_B8G8R8A8_UNORM, "DXGI_FORMAT_B8G8R8A8_UNORM"},
  };
  return NameOrNumber(format, names, "DXGI_FORMAT");
}

std::string Arg(D3D10_PRIMITIVE_TOPOLOGY topology) {
  static const Named names[] = {
      {D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED, "D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED"},
      {D3D10_PRIMITIVE_TOPOLOGY_POINTLIST, "D3D10_PRIMITIVE_TOPOLOGY_POINTLIST"},
      {D3D10_PRIMITIVE_TOPOLOGY_LINELIST, "D3D10_PRIMITIVE_TOPOLOGY_LINELIST"},
      {D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP, "D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP"},
      {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST, "D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST"},
      {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, "D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP"},
      {D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ, "D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ"},
      {D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ, "D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ"},
      {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ, "D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ"},
      {D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ, "D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ"},
  };
  return NameOrNumber(topology, names, "D3D10_PRIMITIVE_TOPOLOGY");
}

std::string Arg(D3D10_USAGE usage) {
  static const Named names[] = {
      {D3D10_USAGE_DEFAULT, "D3D10_USAGE_DEFAULT"},
      {D3D10_USAGE_IMMUTABLE, "D3D10_USAGE_IMMUTABLE"},
      {D3D10_USAGE_DYNAMIC, "D3D10_USAGE_DYNAMIC"},
      {D3D10_USAGE_STAGING, "D3D10_USAGE_STAGING"},
  };
  return NameOrNumber(usage, names, "D3D10_USAGE");
}

std::string Arg(D3D10_INPUT_CLASSIFICATION classification) {
  static const Named names[] = {
      {D3D10_INPUT_PER_VERTEX_DATA, "D3D10_INPUT_PER_VERTEX_DATA"},
      {D3D10_INPUT_PER_INSTANCE_DATA, "D3D10_INPUT_PER_INSTANCE_DATA"},
  };
  return NameOrNumber(classification, names, "D3D10_INPUT_CLASSIFICATION");
}

// Position and size are integers in Direct3D 10 and only the depths are floats, so a full 640x480
// viewport prints as "{0, 0, 640, 480, 0, 1}".
std::string Arg(const D3D10_VIEWPORT& v) {
  return "{" + Args(v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth) + "}";
}

std::string Arg(const D3D10_RECT& r) {
  // The fields are LONG, for which there is no Arg overload; without the casts the call would be
  // ambiguous.
  return "{" +
         Args(static_cast<INT>(r.left), static_cast<INT>(r.top), static_cast<INT>(r.right),
              static_cast<INT>(r.bottom)) +
         "}";
}

std::string Arg(const D3D10_BOX& b) {
  return "{" + Args(b.left, b.top, b.front, b.right, b.bottom, b.back) + "}";
}

// The two flag fields are plain UINTs, so they are formatted first and pass through the string
// overload of Arg. A dynamic constant buffer of 64 bytes prints as "{64, D3D10_USAGE_DYNAMIC,
// D3D10_BIND_CONSTANT_BUFFER, D3D10_CPU_ACCESS_WRITE, 0}".
std::string Arg(const D3D10_BUFFER_DESC& d) {
  return "{" +
         Args(d.ByteWidth, d.Usage, FormatBindFlags(d.BindFlags),
              FormatCpuAccessFlags(d.CPUAccessFlags), d.MiscFlags) +
         "}";
}

std::string Arg(const D3D10_INPUT_ELEMENT_DESC& e) {
  // A std::string must not be built from a null pointer, so a missing semantic name is replaced
  // before the conversion.
  const std::string semantic = e.SemanticName ? e.SemanticName : "null";
  return "{" +
         Args(semantic, e.SemanticIndex, e.Format, e.InputSlot, e.AlignedByteOffset,
              e.InputSlotClass, e.InstanceDataStepRate) +
         "}";
}

}  // namespace vistrel_test
