// Faults of this process's Direct3D 10 devices, made by replacing entries of
// the device's method table (which every device of its driver shares):
// CheckFormatSupport or CheckMultisampleQualityLevels hiding one format or
// one sample count, RSSetViewports moving the viewport a caller sets, and
// UpdateSubresource moving the plug-in's view constants by a part of a pixel.
// For FaultyVistrel.dll only: nothing puts the entries back.
#pragma once

#include <d3d10.h>

#ifdef __cplusplus
extern "C" {
#endif

// CheckFormatSupport reports no use at all for `format`.
void HideFormat(ID3D10Device* device, DXGI_FORMAT format);
// CheckMultisampleQualityLevels reports 0 levels for `samples` samples.
void HideSampleCount(ID3D10Device* device, UINT samples);
// While `on`, one viewport set with RSSetViewports lands a pixel to the right.
void ShiftViewports(ID3D10Device* device, int on);
// While `pixels` is not 0, the plug-in's view constants that UpdateSubresource
// uploads put the image `pixels` target pixels (a fraction) right and down, in
// a target of `width` by `height`.
void ShiftConstants(ID3D10Device* device, float pixels, UINT width, UINT height);

#ifdef __cplusplus
}
#endif
