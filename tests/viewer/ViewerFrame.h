// Reading back a frame that vistrel-view wrote for this run's renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImageReading.h"
#include "Reporting.h"

namespace vistrel_view {

// Decodes `file` from the folder of frames named by VISTREL_VIEWER_FRAMES,
// with the viewer's own WIC code (COM must be initialised).
inline testing::AssertionResult LoadViewerFrame(const std::string& file, Image& frame) {
  const char* folder = std::getenv("VISTREL_VIEWER_FRAMES");
  if (folder == nullptr) return testing::AssertionFailure() << "VISTREL_VIEWER_FRAMES names no folder of frames";
  const std::string path = std::string(folder) + "/" + file;
  try {
    frame = LoadImageFile(std::wstring(path.begin(), path.end()));
  } catch (const Failure& failure) {
    return testing::AssertionFailure() << "cannot read " << path << ": "
                                       << std::string(failure.message.begin(), failure.message.end());
  }
  return testing::AssertionSuccess();
}

}  // namespace vistrel_view
