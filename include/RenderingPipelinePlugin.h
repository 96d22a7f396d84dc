// RenderingPipelinePlugin.h: the contract between a host application and the
// Vistrel rendering plug-in (Vistrel.dll).
//
// The host loads Vistrel.dll, calls CreateConverterObject once per plug-in
// object and owns every object it receives. Each object draws one source image
// into the host's render target as a textured quad, fitted with its aspect
// kept, zoomed and panned by cursor drags.
//
// All operations run on the caller's thread; one object's operations must be
// called one at a time. Device objects passed in (device, textures, views,
// sampler) are borrowed for the call and never stored. No C++ exception ever
// leaves the library; failures are HRESULT return values.
//
// The object layout is Microsoft's 32-bit C++ ABI: a table of seven __thiscall
// entries in the order declared below, the last one the scalar deleting
// destructor. Built with Microsoft's compiler this header declares an ordinary
// virtual destructor, so `delete plugin` is right. Built with GCC, whose ABI
// lays out virtual destructors differently, the seventh entry is declared as
// what it is, and GCC-built hosts destroy an object with
// DestroyRenderingPipelinePlugin (which works with both compilers).
//
// The 64-bit Vistrel.dll has the same table of seven entries, the scalar
// deleting destructor last, and this header serves it unchanged: x64 has one
// calling convention, for member and free functions and for both compilers,
// with `this` in RCX and the following arguments by position in RDX, R8 and
// R9, or XMM1 to XMM3 for floats (SetViewParams's zoom in XMM1), the rest on
// the stack.
#ifndef VISTREL_RENDERING_PIPELINE_PLUGIN_H
#define VISTREL_RENDERING_PIPELINE_PLUGIN_H

#include <stdint.h>

struct ID3D10Device;
struct ID3D10Texture2D;
struct ID3D10ShaderResourceView;
struct ID3D10SamplerState;
struct ID3D10RenderTargetView;
typedef long HRESULT;

struct IRenderingPipelinePlugin {
  // Reserved by the host; does nothing.
  virtual void ReservedA() = 0;

  // Creates the quad's buffers, input layout and shaders on `device`, reading
  // "GeneralVertexShader.cso" and "GeneralPixelShader.cso" from the directory
  // of the host's executable. May be called again to rebuild everything; each
  // replaced object is released exactly once.
  // Returns S_OK; E_FAIL when a shader file is missing or unreadable (the
  // object then holds its new buffers but no shaders, so Render fails until a
  // later Initialize succeeds); E_OUTOFMEMORY when memory runs out; or the
  // failing device call's HRESULT. A failure while creating the buffers
  // leaves every device object the object held before.
  virtual HRESULT Initialize(ID3D10Device* device) = 0;

  // Draws one frame of `source` into `targetView`, whose texture is `target`:
  // sets a viewport over the whole target, clears it to opaque black, binds
  // the quad, both shaders, `source` and `sampler` to slot 0 and draws. The
  // bindings stay on the device. The size of `target` is remembered for the
  // pan of later drags, also when the call fails. The target may have any
  // render-target format; `sampler` may be any sampler state, and a null one
  // means the device's default sampler. With zoom 0, or an image size of 0 on
  // either side, the frame is drawn black. The host passes 0 for the four
  // trailing words, which are ignored. Returns S_OK, or E_FAIL (nothing bound
  // or drawn) until Initialize has succeeded.
  virtual HRESULT Render(ID3D10Device* device, ID3D10Texture2D* target,
                         ID3D10ShaderResourceView* source,
                         ID3D10SamplerState* sampler,
                         ID3D10RenderTargetView* targetView, uint32_t reserved0,
                         uint32_t reserved1, uint32_t reserved2,
                         uint32_t reserved3) = 0;

  // Reserved by the host; does nothing.
  virtual void ReservedB() = 0;

  // Sets the zoom (1 fits the image into the target) and reports the cursor,
  // in pixels of the target, x to the right and y down. While `dragState` is
  // 1 the image follows the cursor's movement since the previous call, so
  // report each new cursor position with a call of its own, and report the
  // button's press with `dragState` 0 at the press position before the first
  // move (else that move jumps from the last position reported). A drag is
  // scaled by the target's size as the last Render saw it: before the first
  // Render that size is 0, and a horizontal drag then throws the image to its
  // limit (a vertical one does nothing).
  // The pan is held within the zoom's limits, the same on both axes: the
  // image's centre stays within (zoom - 1) / zoom of its half-extent as drawn
  // from the target's centre, so a zoomed image always covers the area the
  // fitted one covers. At zoom 1 or below the image stays centred, and going
  // back to zoom 1 recentres it. The host passes 0 for `hostFlag`, which is
  // ignored; `shaderParameter` is handed to the shaders unchanged, and the
  // shipped shaders ignore it.
  virtual void SetViewParams(float zoom, uint8_t hostFlag, int32_t cursorX,
                             int32_t cursorY, int32_t dragState,
                             float shaderParameter) = 0;

  // Sets the source image's size in pixels, for the fit of its aspect.
  virtual void SetImageSize(uint32_t width, uint32_t height) = 0;

#if defined(_MSC_VER)
  // Destroys the object, releasing every device object it holds.
  virtual ~IRenderingPipelinePlugin() {}
#else
  // Microsoft's scalar deleting destructor: destroys the object, frees its
  // memory when bit 0 of `flags` is set, and returns the object's address.
  virtual void* ScalarDeletingDestructor(unsigned int flags) = 0;

 protected:
  ~IRenderingPipelinePlugin() {}
#endif
};

// Destroys a plug-in object, whichever compiler built the caller: under
// Microsoft's compiler it is `delete plugin`, which does not compile with GCC.
// Accepts null.
inline void DestroyRenderingPipelinePlugin(IRenderingPipelinePlugin* plugin) {
#if defined(_MSC_VER)
  delete plugin;
#else
  if (plugin) plugin->ScalarDeletingDestructor(1);
#endif
}

// The library's one export, by this name and as ordinal 1. Creates a new
// plug-in object and stores its address in *out: returns 1 on success, or 0
// (with *out unchanged) when `out` is null or memory runs out. The caller
// owns the object and destroys it with DestroyRenderingPipelinePlugin. A host
// linked with an import library (Vistrel.lib for Microsoft's linker,
// Vistrel.dll.a for MinGW's) calls it by this declaration; Vistrel.dll must
// still lie beside the host's executable.
extern "C" int CreateConverterObject(IRenderingPipelinePlugin** out);

// The export's type, for GetProcAddress. Convert GetProcAddress's result
// through void* first: a direct cast from FARPROC warns under GCC's -Wextra
// (-Wcast-function-type).
//   auto create = reinterpret_cast<CreateConverterObjectFunction>(
//       reinterpret_cast<void*>(GetProcAddress(dll, "CreateConverterObject")));
typedef int (*CreateConverterObjectFunction)(IRenderingPipelinePlugin** out);

#endif
