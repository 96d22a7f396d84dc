// The scripted host of the DLL differential test: the same calls, in the
// same order, on whichever Vistrel.dll lies beside it. It writes what a host
// can observe into a folder, for dll-differential.sh to compare between two
// DLLs byte for byte:
// - transcript.txt: the recording device's call log, every 208-byte constant
//   record the plug-in uploaded, every result the plug-in returned, and what
//   its allocations and frees were when objects were made and deleted
//   through the scalar deleting destructor;
// - frame-NN.rgba: each frame drawn on a real device, read back row by row.
// On stdout: "module <path>", the DLL that was loaded.
//
//   DllDifferentialHost <output folder>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "HardwareDevice.h"
#include "LogFormat.h"
#include "PluginLibrary.h"
#include "PluginOnDevice.h"
#include "RecordingDevice.h"
#include "TestFiles.h"

namespace vistrel_test {
namespace {

// A view: zoom and cursor, a drag state (0 press or move, 1 drag), and the
// shader parameter, which the plug-in passes on unchanged.
struct ViewStep {
  float zoom;
  int32_t x, y, drag;
  float shaderParameter;
};

// Fit, zooms in and out, a drag and its limit, the pan kept across a zoom
// change, and back to the fit: every branch of the view arithmetic.
// Every byte in hexadecimal: the log's own form of bytes gives only their count.
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Writes `bytes` to the file at `path`; throws std::runtime_error.
void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = file && std::fclose(file) == 0;
  if (!written || !closed) throw std::runtime_error("cannot write " + std::to_string(bytes.size()) + " bytes");
}

constexpr ViewStep kScript[] = {
    {1.0f, 0, 0, 0, 0.0f},       {1.25f, 400, 300, 0, 0.0f}, {1.25f, 470, 300, 1, 0.0f},
    {3.0f, 470, 300, 0, 0.5f},   {3.0f, 100, 50, 1, -2.0f},  {3.0f, -900, 700, 1, 1e-30f},
    {0.5f, 10, 10, 0, 0.0f},     {7.75f, 33, 17, 0, 0.0f},   {7.75f, 34, 15, 1, 0.0f},
    {1.0f, 34, 15, 0, 0.0f},
};

std::string Describe(const ViewStep& step) {
  std::ostringstream text;
  text << "SetViewParams(" << FormatFloat(step.zoom) << ", 0, " << step.x << ", " << step.y << ", " << step.drag << ", "
       << FormatFloat(step.shaderParameter) << ")";
  return text.str();
}

void Apply(IRenderingPipelinePlugin& plugin, const ViewStep& step) {
  plugin.SetViewParams(step.zoom, 0, step.x, step.y, step.drag, step.shaderParameter);
}

// The script on a recording device, into an 800 x 600 target, with a second
// Initialize halfway and an image of no size at the end.
void OnRecordingDevice(const PluginLibrary& library, std::ostream& out) {
  RecordingDevice device;
  {
    PluginPtr plugin = library.Create();
    Borrowed borrowed(device, 800, 600);
    const auto render = [&] {
      return FormatHresult(plugin->Render(&device, &borrowed.target, &borrowed.source, &borrowed.sampler,
                                          &borrowed.targetView, 0, 0, 0, 0));
    };
    plugin->SetImageSize(320, 160);
    out << "Initialize -> " << FormatHresult(plugin->Initialize(&device)) << "\n";
    int n = 0;
    for (const ViewStep& step : kScript) {
      Apply(*plugin, step);
      out << Describe(step) << "; Render -> " << render() << "\n";
      if (++n == 5) out << "Initialize -> " << FormatHresult(plugin->Initialize(&device)) << "\n";
    }
    plugin->SetImageSize(0, 0);
    out << "SetImageSize(0, 0); Render -> " << render() << "\n";
  }
  out << "\ndevice calls:\n";
  for (const std::string& call : device.Calls()) out << call << "\n";
  out << "\nbuffers' initial data:\n";
  for (const BufferCreation& creation : device.BufferCreations()) {
    out << creation.initialBytes.size() << " bytes: " << Hex(creation.initialBytes) << "\n";
  }
  out << "\nuploads:\n";
  for (const Upload& upload : device.Uploads()) {
    out << upload.destination << " " << upload.bytes.size() << " bytes: " << Hex(upload.bytes) << "\n";
  }
}

// Objects made and deleted through the scalar deleting destructor: with
// bit 0 of its flags the object's block is freed, and only then; an object
// that holds device objects frees its own memory the same way.
void Deletion(const PluginLibrary& library, std::ostream& out) {
  AllocationCounter counter(library.module());
  const auto record = [&](const char* what, void* object, void* returned) {
    out << what << ": returns " << (returned == object ? "the object" : "another address") << ", "
        << counter.Allocations() << " allocations, " << counter.Frees() << " frees, " << counter.FilledBytes()
        << " bytes freed\n";
  };
  counter.Reset();
  IRenderingPipelinePlugin* plugin = library.Create().release();
  record("create", plugin, plugin);
  counter.Reset();
  record("ScalarDeletingDestructor(1)", plugin, plugin->ScalarDeletingDestructor(1));

  RecordingDevice device;
  plugin = library.Create().release();
  plugin->Initialize(&device);
  counter.Reset();
  record("ScalarDeletingDestructor(1) after Initialize", plugin, plugin->ScalarDeletingDestructor(1));
  out << "the device's reference count after: " << device.RefCount() << "\n";

  // Flags 0 destroys without freeing: the block stays the caller's (and
  // leaks here).
  plugin = library.Create().release();
  counter.Reset();
  record("ScalarDeletingDestructor(0)", plugin, plugin->ScalarDeletingDestructor(0));
}

// A 16 x 12 source whose every texel differs, so that a sample one texel
// off shows.
ComPtr<ID3D10ShaderResourceView> PatternSource(ID3D10Device* device) {
  constexpr UINT kWidth = 16, kHeight = 12;
  std::vector<uint32_t> texels(kWidth * kHeight);
  for (UINT i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
  D3D10_SUBRESOURCE_DATA data = {texels.data(), kWidth * 4, 0};
  const D3D10_TEXTURE2D_DESC desc = TextureDesc(kWidth, kHeight, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0);
  ComPtr<ID3D10Texture2D> texture;
  ThrowIfFailed(device->CreateTexture2D(&desc, &data, &texture), "CreateTexture2D (source)");
  ComPtr<ID3D10ShaderResourceView> view;
  ThrowIfFailed(device->CreateShaderResourceView(texture.Get(), nullptr, &view), "CreateShaderResourceView");
  return view;
}

// The script's frames on a real device, a 61 x 47 target (odd sizes, so
// that no half is exact), each read back whole.
void OnRealDevice(const PluginLibrary& library, const std::wstring& folder, std::ostream& out) {
  constexpr UINT kWidth = 61, kHeight = 47;
  ComPtr<ID3D10Device> device = CreateHardwareDevice();
  ComPtr<ID3D10ShaderResourceView> source = PatternSource(device.Get());
  ComPtr<ID3D10SamplerState> sampler = CreatePointSampler(device.Get());
  ComPtr<ID3D10Texture2D> target, staging;
  ComPtr<ID3D10RenderTargetView> targetView;
  const D3D10_TEXTURE2D_DESC targetDesc = TextureDesc(kWidth, kHeight, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
  ThrowIfFailed(device->CreateTexture2D(&targetDesc, nullptr, &target), "CreateTexture2D (target)");
  ThrowIfFailed(device->CreateRenderTargetView(target.Get(), nullptr, &targetView), "CreateRenderTargetView");
  const D3D10_TEXTURE2D_DESC stagingDesc = TextureDesc(kWidth, kHeight, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
  ThrowIfFailed(device->CreateTexture2D(&stagingDesc, nullptr, &staging), "CreateTexture2D (staging)");

  PluginPtr plugin = library.Create();
  plugin->SetImageSize(16, 12);
  out << "real device: Initialize -> " << FormatHresult(plugin->Initialize(device.Get())) << "\n";
  int frame = 0;
  for (const ViewStep& step : kScript) {
    Apply(*plugin, step);
    out << "real device: " << Describe(step) << "; Render -> "
        << FormatHresult(plugin->Render(device.Get(), target.Get(), source.Get(), sampler.Get(), targetView.Get(), 0,
                                        0, 0, 0))
        << "\n";
    device->CopyResource(staging.Get(), target.Get());
    D3D10_MAPPED_TEXTURE2D mapped = {};
    ThrowIfFailed(staging->Map(0, D3D10_MAP_READ, 0, &mapped), "Map (staging)");
    std::string pixels;
    for (UINT row = 0; row < kHeight; ++row) {
      pixels.append(static_cast<const char*>(mapped.pData) + mapped.RowPitch * row, kWidth * 4);
    }
    staging->Unmap(0);
    wchar_t name[32];
    swprintf(name, 32, L"\\frame-%02d.rgba", frame++);
    WriteWholeFile(folder + name, pixels);
  }
}

}  // namespace
}  // namespace vistrel_test

int wmain(int argc, wchar_t** argv) {
  using namespace vistrel_test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: DllDifferentialHost <output folder>\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  try {
    PluginLibrary library;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(library.module(), path, MAX_PATH);
    // In UTF-8, which the script reads whatever the folder's name holds.
    std::printf("module %s\n", Narrow(path).c_str());
    std::ostringstream transcript;
    OnRecordingDevice(library, transcript);
    transcript << "\n";
    Deletion(library, transcript);
    transcript << "\n";
    OnRealDevice(library, folder, transcript);
    WriteWholeFile(folder + L"\\transcript.txt", transcript.str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "DllDifferentialHost: %s\n", error.what());
    return 1;
  }
  return 0;
}
