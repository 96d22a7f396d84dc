// Which values the viewer filters, averages into mip levels and blends.
#pragma once

namespace vistrel_view {

enum class Filtering {
  // The image's sRGB-encoded values decoded to light first: _SRGB views of
  // the source and the target, mip levels averaged in linear light. What a
  // screen shows matches what the eye would average. The default.
  kLinearLight,
  // The stored 8-bit values as they are, as a host without _SRGB views does:
  // right for images whose values are data rather than sRGB colours.
  kStoredValues,
};

}  // namespace vistrel_view
