// The proof that the process's figures (ProcessUsage.h) see what they measure.
#pragma once

#include <gtest/gtest.h>

#include "ProcessUsage.h"

namespace vistrel_test {

// Takes 8 MiB of written memory and 64 event handles, and checks that the
// measurement sees at least that much more.
inline ::testing::AssertionResult ProcessUsageIsMeasurable() {
  constexpr size_t kBytes = 8 << 20;
  constexpr int kHandles = 64;
  const ProcessUsage before = MeasureProcessUsage();
  void* memory = VirtualAlloc(nullptr, kBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory) std::memset(memory, 1, kBytes);
  HANDLE events[kHandles];
  for (HANDLE& event : events) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const ProcessUsage during = MeasureProcessUsage();
  for (HANDLE event : events) CloseHandle(event);
  VirtualFree(memory, 0, MEM_RELEASE);
  if (during.privateBytes - before.privateBytes < static_cast<int64_t>(kBytes) ||
      during.handles - before.handles < kHandles)
    return ::testing::AssertionFailure() << "8 MiB and 64 handles more went from " << before << " to " << during;
  return ::testing::AssertionSuccess();
}

}  // namespace vistrel_test
