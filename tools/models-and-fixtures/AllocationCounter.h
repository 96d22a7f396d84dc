// AllocationCounter: counts the heap allocations one loaded module makes
// itself, by pointing the module's import address table entries for the C
// runtime's and the Win32 heap's allocation functions at counting wrappers
// that call on to the real ones. Calls from every other module (the test's
// own code, its test doubles, Direct3D) go through their own tables and are
// not counted.
//
// Vistrel.dll links its C++ runtime statically, so operator new, the
// containers and the strings all end in the malloc it imports; what it
// imports by name from any DLL (msvcrt.dll, ucrtbase.dll, api-ms-win-crt-*)
// is redirected. Hooked() tells which entries were found, so a caller can
// insist that malloc is among them.
//
//   PluginLibrary library;  // loads Vistrel.dll
//   AllocationCounter counter(GetModuleHandleW(L"Vistrel.dll"));
//   counter.Reset();
//   plugin->Render(...);
//   counter.Allocations();  // malloc, calloc, realloc, ... calls since Reset
//
// Like a debugging heap, each block the module frees through free or
// HeapFree is first filled with kFreedMemoryFill, so that code reading an
// object's memory after freeing it reads garbage instead of the values it
// left there (blocks that realloc moves are not filled). FilledBytes() tells
// how much was filled.
//
// FailNextAllocations(n) makes the next n of those calls fail as if memory
// had run out: they are counted, but return null without reaching the real
// function. FailAllocation(n) lets n - 1 calls through and fails the nth. Where the library reports a failure with std::bad_alloc (thrown
// and caught inside it, as Initialize's containers do), only the first one is
// failed: the C++ runtime itself needs memory to throw.
//
// One counter at a time per process; the destructor puts the entries back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vistrel_test {
namespace allocation_hooks {

inline volatile LONG allocations = 0;
inline volatile LONG frees = 0;
inline volatile LONG filledBytes = 0;

// The fill of Microsoft's debugging C runtime for freed memory.
constexpr unsigned char kFreedMemoryFill = 0xDD;

inline void* (*realMalloc)(size_t) = nullptr;
inline void* (*realCalloc)(size_t, size_t) = nullptr;
inline void* (*realRealloc)(void*, size_t) = nullptr;
inline char* (*realStrdup)(const char*) = nullptr;
inline wchar_t* (*realWcsdup)(const wchar_t*) = nullptr;
inline void* (*realAlignedMalloc)(size_t, size_t) = nullptr;
inline void (*realFree)(void*) = nullptr;
inline size_t (*realMsize)(void*) = nullptr;  // from the C runtime whose free is hooked
inline void (*realAlignedFree)(void*) = nullptr;
inline LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
inline LPVOID(WINAPI* realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
inline BOOL(WINAPI* realHeapFree)(HANDLE, DWORD, LPVOID) = nullptr;

inline volatile LONG failuresLeft = 0;
inline volatile LONG passesBeforeFailure = 0;

// Counts one allocation call; false when it is to fail instead of going on.
inline bool CountAllocation() {
  InterlockedIncrement(&allocations);
  if (failuresLeft <= 0) return true;
  if (passesBeforeFailure > 0) {
    InterlockedDecrement(&passesBeforeFailure);
    return true;
  }
  InterlockedDecrement(&failuresLeft);
  return false;
}
inline void CountFree() { InterlockedIncrement(&frees); }
inline void FillFreed(void* block, size_t size) {
  std::memset(block, kFreedMemoryFill, size);
  InterlockedExchangeAdd(&filledBytes, static_cast<LONG>(size));
}

inline void* CountedMalloc(size_t size) {
  return CountAllocation() ? realMalloc(size) : nullptr;
}
inline void* CountedCalloc(size_t count, size_t size) {
  return CountAllocation() ? realCalloc(count, size) : nullptr;
}
inline void* CountedRealloc(void* block, size_t size) {
  return CountAllocation() ? realRealloc(block, size) : nullptr;  // a failed realloc keeps the block
}
inline char* CountedStrdup(const char* text) {
  return CountAllocation() ? realStrdup(text) : nullptr;
}
inline wchar_t* CountedWcsdup(const wchar_t* text) {
  return CountAllocation() ? realWcsdup(text) : nullptr;
}
inline void* CountedAlignedMalloc(size_t size, size_t alignment) {
  return CountAllocation() ? realAlignedMalloc(size, alignment) : nullptr;
}
inline void CountedFree(void* block) {
  CountFree();
  if (block && realMsize) FillFreed(block, realMsize(block));
  realFree(block);
}
inline void CountedAlignedFree(void* block) {
  CountFree();
  realAlignedFree(block);
}
inline LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  return CountAllocation() ? realHeapAlloc(heap, flags, size) : nullptr;
}
inline LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  return CountAllocation() ? realHeapReAlloc(heap, flags, block, size) : nullptr;
}
inline BOOL WINAPI CountedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  CountFree();
  if (block) {
    const SIZE_T size = HeapSize(heap, 0, block);
    if (size != static_cast<SIZE_T>(-1)) FillFreed(block, size);
  }
  return realHeapFree(heap, flags, block);
}

struct Hook {
  const char* name;
  void* wrapper;
  void** real;
};

template <class Function>
Hook MakeHook(const char* name, Function wrapper, Function& real) {
  return {name, reinterpret_cast<void*>(wrapper), reinterpret_cast<void**>(&real)};
}

inline std::vector<Hook> AllHooks() {
  return {
      MakeHook("malloc", &CountedMalloc, realMalloc),
      MakeHook("calloc", &CountedCalloc, realCalloc),
      MakeHook("realloc", &CountedRealloc, realRealloc),
      MakeHook("_strdup", &CountedStrdup, realStrdup),
      MakeHook("_wcsdup", &CountedWcsdup, realWcsdup),
      MakeHook("_aligned_malloc", &CountedAlignedMalloc, realAlignedMalloc),
      MakeHook("free", &CountedFree, realFree),
      MakeHook("_aligned_free", &CountedAlignedFree, realAlignedFree),
      MakeHook("HeapAlloc", &CountedHeapAlloc, realHeapAlloc),
      MakeHook("HeapReAlloc", &CountedHeapReAlloc, realHeapReAlloc),
      MakeHook("HeapFree", &CountedHeapFree, realHeapFree),
  };
}

inline bool active = false;

}  // namespace allocation_hooks

class AllocationCounter {
 public:
  explicit AllocationCounter(HMODULE module) {
    if (!module) throw std::invalid_argument("AllocationCounter: no module");
    if (allocation_hooks::active) throw std::logic_error("AllocationCounter: one at a time");
    allocation_hooks::active = true;
    try {
      Patch(reinterpret_cast<BYTE*>(module));
    } catch (...) {
      Restore();
      throw;
    }
    Reset();
  }
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  ~AllocationCounter() { Restore(); }

  void Reset() {
    InterlockedExchange(&allocation_hooks::allocations, 0);
    InterlockedExchange(&allocation_hooks::frees, 0);
    InterlockedExchange(&allocation_hooks::filledBytes, 0);
  }
  // The next `count` allocation calls of the module return null.
  void FailNextAllocations(long count) {
    InterlockedExchange(&allocation_hooks::passesBeforeFailure, 0);
    InterlockedExchange(&allocation_hooks::failuresLeft, count);
  }
  // The `nth` allocation call of the module from now (1: the next) returns
  // null; those before it and after it succeed.
  void FailAllocation(long nth) {
    InterlockedExchange(&allocation_hooks::passesBeforeFailure, nth - 1);
    InterlockedExchange(&allocation_hooks::failuresLeft, 1);
  }
  // How many of those are still to come: 0 once all have been failed.
  long FailuresLeft() const { return allocation_hooks::failuresLeft; }
  // Calls of malloc, calloc, realloc, _strdup, _wcsdup, _aligned_malloc,
  // HeapAlloc and HeapReAlloc since the last Reset.
  long Allocations() const { return allocation_hooks::allocations; }
  // Calls of free, _aligned_free and HeapFree since the last Reset.
  long Frees() const { return allocation_hooks::frees; }
  // Bytes of freed blocks filled with kFreedMemoryFill since the last Reset.
  long FilledBytes() const { return allocation_hooks::filledBytes; }
  // The redirected entries as "dll!function", e.g. "msvcrt.dll!malloc".
  const std::vector<std::string>& Hooked() const { return hooked_; }
  bool Hooks(const char* function) const {
    for (const std::string& entry : hooked_) {
      if (entry.substr(entry.find('!') + 1) == function) return true;
    }
    return false;
  }

 private:
  struct Patched {
    void** slot;
    void* original;
  };

  void Patch(BYTE* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    const std::vector<allocation_hooks::Hook> hooks = allocation_hooks::AllHooks();
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
      // Names come from the lookup table; the address table holds the
      // resolved addresses (a module without a lookup table cannot be read).
      if (d->OriginalFirstThunk == 0) continue;
      auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
      auto* address = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
      for (; lookup->u1.AddressOfData; ++lookup, ++address) {
        if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
        const char* name = reinterpret_cast<const char*>(
            reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData)->Name);
        for (const allocation_hooks::Hook& hook : hooks) {
          if (std::strcmp(name, hook.name) == 0) {
            if (hook.real == reinterpret_cast<void**>(&allocation_hooks::realFree)) {
              FindBlockSize(reinterpret_cast<const char*>(base + d->Name));
            }
            Redirect(reinterpret_cast<void**>(&address->u1.Function), hook);
            hooked_.push_back(std::string(reinterpret_cast<const char*>(base + d->Name)) + "!" + name);
          }
        }
      }
    }
  }

  // The block size of the C runtime that `runtime` names, for filling what
  // its free frees; without it the hook cannot fill, so it refuses to run.
  static void FindBlockSize(const char* runtime) {
    HMODULE module = GetModuleHandleA(runtime);
    FARPROC msize = module ? GetProcAddress(module, "_msize") : nullptr;
    if (!msize) throw std::runtime_error(std::string("AllocationCounter: no _msize in ") + runtime);
    allocation_hooks::realMsize = reinterpret_cast<size_t (*)(void*)>(reinterpret_cast<void*>(msize));
  }

  void Redirect(void** slot, const allocation_hooks::Hook& hook) {
    if (*hook.real && *hook.real != *slot) {
      throw std::runtime_error(std::string("AllocationCounter: two different ") + hook.name);
    }
    void* const original = *slot;
    *hook.real = original;  // before the entry leads to the wrapper
    if (!Write(slot, hook.wrapper)) throw std::runtime_error("AllocationCounter: VirtualProtect failed");
    patched_.push_back({slot, original});
  }

  static bool Write(void** slot, void* value) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
  }

  void Restore() {
    for (const Patched& p : patched_) Write(p.slot, p.original);
    patched_.clear();
    for (const allocation_hooks::Hook& hook : allocation_hooks::AllHooks()) *hook.real = nullptr;
    allocation_hooks::realMsize = nullptr;
    FailNextAllocations(0);
    allocation_hooks::active = false;
  }

  std::vector<Patched> patched_;
  std::vector<std::string> hooked_;
};

}  // namespace vistrel_test
