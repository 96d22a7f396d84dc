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
  // pan of later drags, also when the call fails. The four trailing words are
  // ignored. Returns S_OK, or E_FAIL (nothing bound or drawn) until
  // Initialize has succeeded.
  virtual HRESULT Render(ID3D10Device* device, ID3D10Texture2D* target,
                         ID3D10ShaderResourceView* source,
                         ID3D10SamplerState* sampler,
                         ID3D10RenderTargetView* targetView, uint32_t reserved0,
                         uint32_t reserved1, uint32_t reserved2,
                         uint32_t reserved3) = 0;

  // Reserved by the host; does nothing.
  virtual void ReservedB() = 0;

  // Sets the zoom (1 fits the image into the target) and reports the cursor.
  // While `dragState` is 1 the image follows the cursor's movement since the
  // previous call, so report each new cursor position with a call of its own.
  // The pan is then held within the zoom's limits: at zoom 1 or below the
  // image stays centred. `hostFlag` has no effect; `shaderParameter` is handed
  // to the shaders unchanged.
  virtual void SetViewParams(float zoom, uint8_t hostFlag, int32_t cursorX,
                             int32_t cursorY, int32_t dragState,
                             float shaderParameter) = 0;

  // Sets the source image's size in pixels.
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

// Destroys a plug-in object, whichever compiler built the caller.
inline void DestroyRenderingPipelinePlugin(IRenderingPipelinePlugin* plugin) {
#if defined(_MSC_VER)
  delete plugin;
#else
  if (plugin) plugin->ScalarDeletingDestructor(1);
#endif
}

// The library's one export, by this name and as ordinal 1. Creates a new
// plug-in object and stores its address in *out: returns 1 on success, or 0
// (with *out unchanged) when `out` is null or memory runs out.
extern "C" int CreateConverterObject(IRenderingPipelinePlugin** out);

// The export's type, for GetProcAddress.
typedef int (*CreateConverterObjectFunction)(IRenderingPipelinePlugin** out);

#endif
