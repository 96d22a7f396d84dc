// The checks run on each device, in order, by name; and the families they
// come from, one file each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CheckContext.h"
#include "Verdict.h"

namespace vistrel_selftest {

struct Check {
  std::string name;
  std::function<Verdict(CheckContext&)> run;
};

std::vector<Check> AllChecks();

// Each family appends its checks.
void AddFactoryChecks(std::vector<Check>& checks);        // FactoryChecks.cpp
void AddLifetimeChecks(std::vector<Check>& checks);       // LifetimeChecks.cpp
void AddViewChecks(std::vector<Check>& checks);           // ViewChecks.cpp
void AddTargetFormatChecks(std::vector<Check>& checks);   // FormatChecks.cpp
void AddSourceFormatChecks(std::vector<Check>& checks);   // FormatChecks.cpp
void AddMultisampleCheck(std::vector<Check>& checks);     // MultisampleCheck.cpp
void AddSwapChainCheck(std::vector<Check>& checks);       // SwapChainCheck.cpp
void AddSharingChecks(std::vector<Check>& checks);        // SharingChecks.cpp
void AddReferenceCountCheck(std::vector<Check>& checks);  // LifetimeChecks.cpp
void AddAllocationCheck(std::vector<Check>& checks);      // AllocationCheck.cpp
void AddMemoryCheck(std::vector<Check>& checks);          // MemoryCheck.cpp

// Runs one check: an exception it throws (a Direct3D call that failed) is
// its failure.
Verdict RunCheck(const Check& check, CheckContext& context);

// A new plug-in object of the library, initialized on `device`; throws
// when Initialize fails, naming the shader files it needs.
vistrel_test::PluginPtr InitializedObject(const vistrel_test::PluginLibrary& library, ID3D10Device* device);

}  // namespace vistrel_selftest
