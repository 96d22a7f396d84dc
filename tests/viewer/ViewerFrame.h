// Reading back a frame that vistrel-view wrote for this run's renderer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ImageReading.h"
#include "Reporting.h"
#include "TestFiles.h"

namespace vistrel_view {

// Decodes `file` from the folder of frames named by VISTREL_VIEWER_FRAMES,
// with the viewer's own WIC code (COM must be initialised).
inline testing::AssertionResult LoadViewerFrame(const std::string& file, Image& frame) {
  const std::wstring folder = vistrel_test::EnvironmentText(L"VISTREL_VIEWER_FRAMES");
  if (folder.empty()) return testing::AssertionFailure() << "VISTREL_VIEWER_FRAMES names no folder of frames";
  const std::wstring path = folder + L"/" + vistrel_test::Widen(file);
  try {
    frame = LoadImageFile(path);
  } catch (const Failure& failure) {
    return testing::AssertionFailure() << "cannot read " << vistrel_test::Narrow(path) << ": "
                                       << vistrel_test::Narrow(failure.message);
  }
  return testing::AssertionSuccess();
}

}  // namespace vistrel_view
