#include "AllocationWatch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<std::size_t> largest{0};

void Remember(std::size_t size) {
  std::size_t seen = largest.load();
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}

void* (*realMalloc)(std::size_t) = nullptr;
void* (*realCalloc)(std::size_t, std::size_t) = nullptr;

void* RecordedMalloc(std::size_t size) {
  Remember(size);
  return realMalloc(size);
}

void* RecordedCalloc(std::size_t count, std::size_t size) {
  Remember(count * size);
  return realCalloc(count, size);
}

// Points this program's import of `function` at `wrapper`, keeping the
// imported address in `real`.
template <class Function>
void Redirect(const char* function, Function wrapper, Function& real) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; d->OriginalFirstThunk && lookup->u1.AddressOfData; ++lookup, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
      const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), function) != 0) continue;
      real = reinterpret_cast<Function>(slot->u1.Function);
      DWORD protection = 0;
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(wrapper);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    }
  }
}

// Before main, so that every allocation of the tests goes through it.
const bool redirected = [] {
  Redirect("malloc", &RecordedMalloc, realMalloc);
  Redirect("calloc", &RecordedCalloc, realCalloc);
  return realMalloc != nullptr;
}();

}  // namespace

namespace vistrel_test {

void ResetLargestAllocation() { largest.store(0); }
std::size_t LargestAllocation() { return redirected ? largest.load() : 0; }

}  // namespace vistrel_test

// The array, nothrow and sized forms of the standard library all end here.
void* operator new(std::size_t size) {
  Remember(size);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
