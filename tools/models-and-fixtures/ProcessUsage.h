// What the process holds: its private memory and its open handles.
//
// Memory is PagefileUsage, the commit charge (which PrivateUsage repeats on
// Windows); Wine 8 leaves PrivateUsage at 0 and reports anonymous resident
// memory there. Handles are counted in the system's handle table, since
// GetProcessHandleCount reports 0 under Wine 8; MeasurePrivateBytes reads the
// memory figure alone. ProcessUsageIsMeasurable
// (tests/reliability/ProcessUsageCheck.h) shows that both figures move when
// the process really takes more.
#pragma once

#include <psapi.h>
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace vistrel_test {

struct ProcessUsage {
  int64_t privateBytes;
  int64_t handles;
};

// One entry of NtQuerySystemInformation's SystemExtendedHandleInformation.
struct SystemHandleEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR handle;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};

inline int64_t CountOwnHandles() {
  // Not a named value of the enumeration; clang refuses it in a constant.
  const ULONG extendedHandleInformation = 64;
  const auto kSystemExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(extendedHandleInformation);
  constexpr auto kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
  std::vector<uint8_t> table(1 << 16);
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(kSystemExtendedHandleInformation, table.data(),
                                            static_cast<ULONG>(table.size()), nullptr)) == kInfoLengthMismatch)
    table.resize(table.size() * 2);
  if (status != 0) throw std::runtime_error("the system's handle table cannot be read");
  ULONG_PTR count;
  std::memcpy(&count, table.data(), sizeof count);
  const auto* entries = reinterpret_cast<const SystemHandleEntry*>(table.data() + 2 * sizeof(ULONG_PTR));
  int64_t own = 0;
  for (ULONG_PTR i = 0; i < count; ++i) own += entries[i].processId == GetCurrentProcessId();
  return own;
}

inline int64_t MeasurePrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters))
    throw std::runtime_error("the process's memory counters cannot be read");
  return static_cast<int64_t>(counters.PagefileUsage);
}

inline ProcessUsage MeasureProcessUsage() { return {MeasurePrivateBytes(), CountOwnHandles()}; }

inline std::ostream& operator<<(std::ostream& out, const ProcessUsage& usage) {
  return out << usage.privateBytes << " private bytes, " << usage.handles << " handles";
}

}  // namespace vistrel_test
