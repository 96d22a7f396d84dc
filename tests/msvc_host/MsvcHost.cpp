// MsvcHost.cpp: a host built like the real one, with Microsoft's C++ ABI
// (clang in MSVC mode) and no C runtime, for x86 or x64. It loads Vistrel.dll
// from its own folder and makes every call through the interface header the
// way a Microsoft-built host does: seven entries (__thiscall on x86, the one
// x64 convention there), `delete` through the scalar deleting destructor.
// Built with VISTREL_LINKED_BY_IMPORT, it is linked against Microsoft's import
// library Vistrel.lib instead and calls CreateConverterObject directly, so
// the loader brings the DLL in before the host starts.
// Built with VISTREL_HOST_DEFAULT_CONVENTION (__stdcall, __fastcall or
// __vectorcall), it is compiled with that default, as Microsoft's /Gz, /Gr
// and /Gv set it: the header's __cdecl factory and the member functions must
// still be called as the DLL defines them. The same source also builds as a
// GNU-driver MinGW host (GCC's C++ ABI, which destroys an object through
// DestroyRenderingPipelinePlugin), with stdcall the default under -mrtd.
// Prints one line per check and "N passed, M failed"; exits with 0 only when
// every check passed.
#include <d3d10.h>
#include <psapi.h>
#include <windows.h>

#include "RenderingPipelinePlugin.h"

// The compiler references this whenever floating point is used; the C runtime
// that normally defines it is not linked.
extern "C" int _fltused = 0;

namespace {

#if defined(VISTREL_HOST_DEFAULT_CONVENTION)
template <class A, class B>
struct SameType {
  static constexpr bool value = false;
};
template <class A>
struct SameType<A, A> {
  static constexpr bool value = true;
};
// A function type without a convention has the default one.
using PlainFunction = void(int);
static_assert(SameType<PlainFunction*, void(VISTREL_HOST_DEFAULT_CONVENTION*)(int)>::value,
              "the host is compiled with the default calling convention it names");
static_assert(!SameType<PlainFunction*, void(__cdecl*)(int)>::value,
              "the host's default calling convention is not __cdecl");
#endif

constexpr UINT kTargetSize = 64;
constexpr UINT kImageWidth = 64;
constexpr UINT kImageHeight = 32;  // Wider than the target: rows above stay clear.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;  // R8G8B8A8 read as one word.
constexpr int kMemoryCycles = 100000;
constexpr int kWarmUpCycles = 1000;
// A destructor that never frees leaks 100,000 objects of ~360 bytes (~36 MB).
constexpr SIZE_T kMemoryGrowthLimit = 2 * 1024 * 1024;

int g_passed = 0;
int g_failed = 0;

void Print(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

// Prints "PASS <what>" or "FAIL <what>" (a wsprintfA format) and counts it.
bool Check(bool ok, const char* format, ...) {
  char what[512];
  __builtin_va_list args;
  __builtin_va_start(args, format);
  wvsprintfA(what, format, args);
  __builtin_va_end(args);
  char line[600];
  wsprintfA(line, "%s %s\n", ok ? "PASS" : "FAIL", what);
  Print(line);
  (ok ? g_passed : g_failed)++;
  return ok;
}

// The stack pointer around one interface call. Kept in globals, which are
// addressed absolutely (RIP-relative on x64), so nothing between the two reads
// depends on the stack pointer being right.
uintptr_t g_stackBefore = 0;
uintptr_t g_stackAfter = 0;

#if defined(_M_X64)
#define STACK_POINTER "rsp"
#define STACK_MOVE "movq"
#else
#define STACK_POINTER "esp"
#define STACK_MOVE "movl"
#endif

__attribute__((always_inline)) inline void SaveStackPointer() {
  __asm__ volatile(STACK_MOVE " %%" STACK_POINTER ", %0" : "=m"(g_stackBefore) : : "memory");
}

// Reads the stack pointer again, then puts the saved value back. In the
// compiler's own accounting it is the same at both points (x86 argument
// pushes and reserved frame adjustments cancel out within the call; on x64
// the outgoing arguments live in the fixed frame), so a difference is exactly
// what the callee moved wrongly, and restoring is a no-op unless it did.
__attribute__((always_inline)) inline void RestoreStackPointer() {
  __asm__ volatile(STACK_MOVE " %%" STACK_POINTER ", %0\n\t" STACK_MOVE " %1, %%" STACK_POINTER
                   : "=m"(g_stackAfter)
                   : "m"(g_stackBefore)
                   : "memory");
}

void CheckStack(const char* call) {
  Check(g_stackAfter == g_stackBefore, "%s leaves " STACK_POINTER " unchanged (moved by %d bytes)", call,
        static_cast<int>(g_stackAfter - g_stackBefore));
}

// Makes one call through the interface (`statement`) and checks the stack
// pointer across it.
#define CALL_CHECKING_STACK(name, statement) \
  do {                                       \
    SaveStackPointer();                      \
    statement;                               \
    RestoreStackPointer();                   \
    CheckStack(name);                        \
  } while (0)

// The MSVC layout of the seventh entry, for a call with flags other than 1.
// x64 has one calling convention for member functions, C's, with `this`
// first, as here.
#if defined(_M_X64)
#define MEMBER_CALL __cdecl
#else
#define MEMBER_CALL __thiscall
#endif
typedef void*(MEMBER_CALL* ScalarDeletingDestructor)(IRenderingPipelinePlugin* self,
                                                      unsigned int flags);
constexpr int kDestructorSlot = 6;

// A device with a render target, a source texture and a sampler, as a host
// hands them to Render, plus a staging copy of the target to read it back.
struct Scene {
  ID3D10Device* device = nullptr;
  ID3D10Texture2D* target = nullptr;
  ID3D10RenderTargetView* targetView = nullptr;
  ID3D10Texture2D* source = nullptr;
  ID3D10ShaderResourceView* sourceView = nullptr;
  ID3D10SamplerState* sampler = nullptr;
  ID3D10Texture2D* readback = nullptr;
};

D3D10_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, D3D10_USAGE usage, UINT bind, UINT cpu) {
  D3D10_TEXTURE2D_DESC desc = {};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = usage;
  desc.BindFlags = bind;
  desc.CPUAccessFlags = cpu;
  return desc;
}

HRESULT CreateScene(Scene* scene) {
  HRESULT hr = D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                 D3D10_SDK_VERSION, &scene->device);
  if (FAILED(hr)) return hr;
  ID3D10Device* device = scene->device;

  D3D10_TEXTURE2D_DESC desc = TextureDesc(kTargetSize, kTargetSize, D3D10_USAGE_DEFAULT,
                                          D3D10_BIND_RENDER_TARGET, 0);
  if (FAILED(hr = device->CreateTexture2D(&desc, nullptr, &scene->target))) return hr;
  if (FAILED(hr = device->CreateRenderTargetView(scene->target, nullptr, &scene->targetView)))
    return hr;

  static uint32_t pixels[kImageWidth * kImageHeight];
  for (uint32_t& pixel : pixels) pixel = 0xFFFFFFFFu;
  D3D10_SUBRESOURCE_DATA data = {pixels, kImageWidth * 4, 0};
  desc = TextureDesc(kImageWidth, kImageHeight, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0);
  if (FAILED(hr = device->CreateTexture2D(&desc, &data, &scene->source))) return hr;
  if (FAILED(hr = device->CreateShaderResourceView(scene->source, nullptr, &scene->sourceView)))
    return hr;

  D3D10_SAMPLER_DESC sampler = {};
  sampler.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  sampler.MaxLOD = 3.402823466e+38f;
  if (FAILED(hr = device->CreateSamplerState(&sampler, &scene->sampler))) return hr;

  desc = TextureDesc(kTargetSize, kTargetSize, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ);
  return device->CreateTexture2D(&desc, nullptr, &scene->readback);
}

void ReleaseScene(Scene* scene) {
  IUnknown* objects[] = {scene->readback, scene->sampler, scene->sourceView, scene->source,
                         scene->targetView, scene->target, scene->device};
  for (IUnknown* object : objects)
    if (object) object->Release();
}

// The device's reference count. Unbinds the pipeline first, so only objects
// still held by someone count, not ones the device merely has bound.
ULONG DeviceReferences(ID3D10Device* device) {
  device->ClearState();
  device->AddRef();
  return device->Release();
}

void FillTarget(const Scene& scene, const float color[4]) {
  scene.device->ClearRenderTargetView(scene.targetView, color);
}

uint32_t TopLeftPixel(const Scene& scene) {
  scene.device->CopyResource(scene.readback, scene.target);
  D3D10_MAPPED_TEXTURE2D mapped = {};
  if (FAILED(scene.readback->Map(0, D3D10_MAP_READ, 0, &mapped))) return 0;
  uint32_t pixel = *static_cast<const uint32_t*>(mapped.pData);
  scene.readback->Unmap(0);
  return pixel;
}

#if !defined(VISTREL_LINKED_BY_IMPORT)
// Loads Vistrel.dll from this executable's folder.
HMODULE LoadPlugin() {
  WCHAR path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\') --length;
  path[length] = L'\0';
  lstrcatW(path, L"Vistrel.dll");
  return LoadLibraryW(path);
}
#endif

// The factory reached one way (`how`): refuses a null address, and creates
// an object that `delete` destroys.
void CheckFactory(CreateConverterObjectFunction create, const char* how) {
  int result = 0;
  CALL_CHECKING_STACK("CreateConverterObject(null)", result = create(nullptr));
  Check(result == 0, "CreateConverterObject %s (null) returns 0 (returned %d)", how, result);
  IRenderingPipelinePlugin* plugin = nullptr;
  CALL_CHECKING_STACK("CreateConverterObject", result = create(&plugin));
  if (!Check(result == 1 && plugin, "CreateConverterObject %s creates an object (returned %d)", how,
             result))
    return;
  CALL_CHECKING_STACK("delete", DestroyRenderingPipelinePlugin(plugin));
}

// One object through every operation, in the order a host drives it, then
// `delete`, which must release every device object it created.
void CheckOperations(CreateConverterObjectFunction create, const Scene& scene) {
  IRenderingPipelinePlugin* plugin = nullptr;
  int created = create(&plugin);
  if (!Check(created == 1 && plugin, "CreateConverterObject creates an object (returned %d)",
             created))
    return;

  ULONG referencesBefore = DeviceReferences(scene.device);
  HRESULT hr = 0;

  CALL_CHECKING_STACK("ReservedA", plugin->ReservedA());

  CALL_CHECKING_STACK("Initialize", hr = plugin->Initialize(scene.device));
  Check(hr == S_OK, "Initialize returns S_OK (returned 0x%08lX)", hr);
  ULONG referencesHeld = DeviceReferences(scene.device);
  Check(referencesHeld > referencesBefore,
        "Initialize holds device objects (device references %lu before, %lu after)",
        referencesBefore, referencesHeld);

  CALL_CHECKING_STACK("SetImageSize", plugin->SetImageSize(kImageWidth, kImageHeight));
  CALL_CHECKING_STACK("SetViewParams", plugin->SetViewParams(1.0f, 1, 17, 23, 0, 0.25f));

  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  FillTarget(scene, green);
  CALL_CHECKING_STACK("Render", hr = plugin->Render(scene.device, scene.target, scene.sourceView,
                                                    scene.sampler, scene.targetView, 0xDEADBEEFu,
                                                    1u, 2u, 3u));
  Check(hr == S_OK, "Render returns S_OK (returned 0x%08lX)", hr);
  uint32_t pixel = TopLeftPixel(scene);
  Check(pixel == kOpaqueBlack, "Render clears the target outside the image (pixel 0x%08lX)",
        pixel);

  CALL_CHECKING_STACK("ReservedB", plugin->ReservedB());

  CALL_CHECKING_STACK("Initialize again", hr = plugin->Initialize(scene.device));
  Check(hr == S_OK, "Initialize again returns S_OK (returned 0x%08lX)", hr);
  CALL_CHECKING_STACK("Render after rebuilding",
                      hr = plugin->Render(scene.device, scene.target, scene.sourceView,
                                          scene.sampler, scene.targetView, 0, 0, 0, 0));
  Check(hr == S_OK, "Render after rebuilding returns S_OK (returned 0x%08lX)", hr);

  CALL_CHECKING_STACK("delete", DestroyRenderingPipelinePlugin(plugin));
  ULONG referencesAfter = DeviceReferences(scene.device);
  Check(referencesAfter == referencesBefore,
        "delete releases every device object (device references %lu before, %lu after)",
        referencesBefore, referencesAfter);
}

// The seventh entry called directly with flags 0: destroys without freeing
// and returns the object's address. The object's memory is left behind.
void CheckDestructorEntry(CreateConverterObjectFunction create, const Scene& scene) {
  IRenderingPipelinePlugin* plugin = nullptr;
  if (!Check(create(&plugin) == 1 && plugin, "CreateConverterObject creates a second object"))
    return;
  ULONG referencesBefore = DeviceReferences(scene.device);
  HRESULT hr = plugin->Initialize(scene.device);
  Check(hr == S_OK, "second object's Initialize returns S_OK (returned 0x%08lX)", hr);

  ScalarDeletingDestructor destroy =
      (*reinterpret_cast<ScalarDeletingDestructor* const*>(plugin))[kDestructorSlot];
  void* returned = nullptr;
  CALL_CHECKING_STACK("scalar deleting destructor(0)", returned = destroy(plugin, 0));
  Check(returned == plugin, "scalar deleting destructor returns the object (%p, object %p)", returned,
        static_cast<void*>(plugin));
  ULONG referencesAfter = DeviceReferences(scene.device);
  Check(referencesAfter == referencesBefore,
        "scalar deleting destructor(0) releases every device object (%lu before, %lu after)",
        referencesBefore, referencesAfter);
}

// Awkward floats for SetViewParams, by bit pattern: the zoom is its first
// argument after `this` (XMM1 on x64, the stack on x86), the shader parameter
// its last (on the stack on both).
struct FloatArguments {
  uint32_t zoom;
  uint32_t shaderParameter;
};
constexpr FloatArguments kFloatArguments[] = {
    {0x00000001u, 0x80000001u},  // the smallest subnormal; its negation
    {0x3F800001u, 0x80000000u},  // 1.0000001f; -0.0f
    {0x7F7FFFFFu, 0x00800000u},  // the largest finite float; the smallest normal one
    {0xC0200000u, 0x3F7FFFFFu},  // -2.5f; 0.99999994f
};
constexpr UINT kConstantsSize = 208;
// With the source's aspect equal to the target's, the projection block's
// element 5 (the vertical scale) is the zoom itself.
constexpr UINT kZoomWord = 148 / 4;
constexpr UINT kShaderParameterWord = 196 / 4;

// Reads the constant record bound to the vertex shader by the last Render
// through a staging copy; false when there is none of the record's size.
bool ReadBoundConstants(const Scene& scene, uint32_t* zoom, uint32_t* shaderParameter) {
  ID3D10Buffer* bound = nullptr;
  scene.device->VSGetConstantBuffers(0, 1, &bound);
  if (!bound) return false;
  D3D10_BUFFER_DESC desc = {};
  bound->GetDesc(&desc);
  bool read = false;
  ID3D10Buffer* staging = nullptr;
  D3D10_BUFFER_DESC stagingDesc = {kConstantsSize, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ, 0};
  if (desc.ByteWidth == kConstantsSize &&
      SUCCEEDED(scene.device->CreateBuffer(&stagingDesc, nullptr, &staging))) {
    scene.device->CopyResource(staging, bound);
    void* data = nullptr;
    if (SUCCEEDED(staging->Map(D3D10_MAP_READ, 0, &data))) {
      *zoom = static_cast<const uint32_t*>(data)[kZoomWord];
      *shaderParameter = static_cast<const uint32_t*>(data)[kShaderParameterWord];
      staging->Unmap();
      read = true;
    }
    staging->Release();
  }
  bound->Release();
  return read;
}

// Each float reaches the shaders' constant record bit for bit.
void CheckFloatArguments(CreateConverterObjectFunction create, const Scene& scene) {
  IRenderingPipelinePlugin* plugin = nullptr;
  if (!Check(create(&plugin) == 1 && plugin, "CreateConverterObject creates an object for the floats"))
    return;
  HRESULT hr = plugin->Initialize(scene.device);
  if (Check(hr == S_OK, "Initialize for the floats returns S_OK (returned 0x%08lX)", hr)) {
    CALL_CHECKING_STACK("SetImageSize", plugin->SetImageSize(kTargetSize, kTargetSize));
    for (const FloatArguments& arguments : kFloatArguments) {
      const float zoom = __builtin_bit_cast(float, arguments.zoom);
      const float shaderParameter = __builtin_bit_cast(float, arguments.shaderParameter);
      CALL_CHECKING_STACK("SetViewParams",
                          plugin->SetViewParams(zoom, 0x5A, -3, 7, 0, shaderParameter));
      CALL_CHECKING_STACK("Render", hr = plugin->Render(scene.device, scene.target, scene.sourceView,
                                                        scene.sampler, scene.targetView, 0, 0, 0, 0));
      uint32_t zoomSeen = 0, shaderParameterSeen = 0;
      if (!Check(hr == S_OK && ReadBoundConstants(scene, &zoomSeen, &shaderParameterSeen),
                 "Render with zoom 0x%08lX draws and binds its %u-byte constant record (0x%08lX)",
                 static_cast<unsigned long>(arguments.zoom), kConstantsSize, hr))
        continue;
      Check(zoomSeen == arguments.zoom, "zoom 0x%08lX arrives bit for bit (the record holds 0x%08lX)",
            static_cast<unsigned long>(arguments.zoom), static_cast<unsigned long>(zoomSeen));
      Check(shaderParameterSeen == arguments.shaderParameter,
            "shader parameter 0x%08lX arrives bit for bit (the record holds 0x%08lX)",
            static_cast<unsigned long>(arguments.shaderParameter),
            static_cast<unsigned long>(shaderParameterSeen));
    }
  }
  DestroyRenderingPipelinePlugin(plugin);
}

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(GetCurrentProcess(),
                          reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return counters.PrivateUsage > counters.PagefileUsage ? counters.PrivateUsage
                                                        : counters.PagefileUsage;
}

// Returns how many of `cycles` create/delete pairs failed to create.
int CreateAndDelete(CreateConverterObjectFunction create, int cycles) {
  int failures = 0;
  for (int i = 0; i < cycles; ++i) {
    IRenderingPipelinePlugin* plugin = nullptr;
    if (create(&plugin) != 1 || !plugin) {
      ++failures;
      continue;
    }
    DestroyRenderingPipelinePlugin(plugin);
  }
  return failures;
}

void CheckDeleteFrees(CreateConverterObjectFunction create) {
  int failures = CreateAndDelete(create, kWarmUpCycles);
  SIZE_T before = PrivateBytes();
  failures += CreateAndDelete(create, kMemoryCycles);
  SIZE_T after = PrivateBytes();
  Check(failures == 0, "%d create/delete cycles all create (%d failed)",
        kWarmUpCycles + kMemoryCycles, failures);
  Check(before > 0 && after <= before + kMemoryGrowthLimit,
        "delete frees: private bytes %lu before, %lu after %d cycles (limit +%lu)",
        static_cast<unsigned long>(before), static_cast<unsigned long>(after), kMemoryCycles,
        static_cast<unsigned long>(kMemoryGrowthLimit));
}

#if defined(VISTREL_LINKED_BY_IMPORT)
// The factory as the import library resolved it.
CreateConverterObjectFunction FindFactory() {
  Check(GetModuleHandleW(L"Vistrel.dll") != nullptr, "the loader brought in Vistrel.dll");
  CreateConverterObjectFunction create = &CreateConverterObject;
  CheckFactory(create, "through Vistrel.lib");
  return create;
}
#else
// The factory by name and as ordinal 1, as a host that loads the DLL finds it.
CreateConverterObjectFunction FindFactory() {
  HMODULE library = LoadPlugin();
  DWORD error = library ? 0 : GetLastError();
  if (!Check(library != nullptr, "LoadLibraryW loads Vistrel.dll (error %lu)", error)) return nullptr;
  FARPROC byName = GetProcAddress(library, "CreateConverterObject");
  FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(1));
  Check(byName != nullptr, "CreateConverterObject is exported by name");
  Check(byOrdinal != nullptr && byOrdinal == byName, "ordinal 1 is CreateConverterObject");
  if (!byName) return nullptr;
  CreateConverterObjectFunction create = reinterpret_cast<CreateConverterObjectFunction>(byName);

  CheckFactory(create, "by name");
  if (byOrdinal)
    CheckFactory(reinterpret_cast<CreateConverterObjectFunction>(byOrdinal), "as ordinal 1");
  return create;
}
#endif

void RunChecks() {
  CreateConverterObjectFunction create = FindFactory();
  if (!create) return;

  Scene scene;
  HRESULT hr = CreateScene(&scene);
  if (Check(hr == S_OK, "D3D10 hardware device and resources created (0x%08lX)", hr)) {
    CheckOperations(create, scene);
    CheckDestructorEntry(create, scene);
    CheckFloatArguments(create, scene);
  }
  ReleaseScene(&scene);

  CheckDeleteFrees(create);
}

void PrintSummaryAndExit() {
  char summary[64];
  wsprintfA(summary, "%d passed, %d failed\n", g_passed, g_failed);
  Print(summary);
  ExitProcess(g_failed == 0 ? 0 : 1);
}

// A crash inside the plug-in is a failed check, reported at once instead of
// waiting on Wine's debugger.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  Check(false, "no crash (exception 0x%08lX at %p)", exception->ExceptionRecord->ExceptionCode,
        exception->ExceptionRecord->ExceptionAddress);
  PrintSummaryAndExit();
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// __cdecl whatever the default, so that /entry finds it by its plain name.
extern "C" void __cdecl HostEntry() {
  SetUnhandledExceptionFilter(ReportCrash);
  RunChecks();
  PrintSummaryAndExit();
}
