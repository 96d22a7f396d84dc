/*
 * Finds how a photo must be turned and copies its pixels out upright. FrameOrientation asks WIC's
 * metadata first and the file's own bytes second, and settles on 1 when neither knows.
 * CopyOriented takes that number and tries WIC's rotator; if the rotator lacks the turn, it copies
 * the stored pixels and Turned rearranges them. TransformOf and Turned describe the same eight
 * orientations, one as WIC flags and one as coordinates, so they must agree.
 */
#include "ImageOrientation.h"

#include <propidl.h>
#include <wrl/client.h>

#include <cstring>

#include "ExifOrientation.h"
#include "Failure.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {
namespace {

// The metadata query for the orientation tag (274) in each container.
const wchar_t* OrientationQuery(const GUID& container) {
  if (container == GUID_ContainerFormatJpeg) return L"/app1/ifd/{ushort=274}";
  if (container == GUID_ContainerFormatTiff) return L"/ifd/{ushort=274}";
  return nullptr;
}

// 0 where the reader has no value at all.
uint16_t QueriedOrientation(IWICBitmapFrameDecode* frame, const wchar_t* query) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(&reader))) return 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  // No reader and no tag both give 0, which sends FrameOrientation on to the file's bytes; a
  // malformed tag gives 1 and ends the search.
  if (FAILED(reader->GetMetadataByName(query, &value))) return 0;
  // Present but not one SHORT from 1 to 8: malformed, which means 1.
  const uint16_t orientation = value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8 ? value.uiVal : 1;
  PropVariantClear(&value);
  return orientation;
}

// Rotations come before the flip (IWICBitmapFlipRotator).
WICBitmapTransformOptions TransformOf(uint16_t orientation) {
  switch (orientation) {
    case 2:
      return WICBitmapTransformFlipHorizontal;
    case 3:
      return WICBitmapTransformRotate180;
    case 4:
      return WICBitmapTransformFlipVertical;
    case 5:
      // A quarter turn clockwise and then a left-right flip swaps x and y, which is what case 5 in
      // Turned does.
      return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 | WICBitmapTransformFlipHorizontal);
    case 6:
      return WICBitmapTransformRotate90;
    case 7:
      return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate270 | WICBitmapTransformFlipHorizontal);
    case 8:
      return WICBitmapTransformRotate270;
    default:
      return WICBitmapTransformRotate0;
  }
}

// Returns the failure through `result` instead of throwing, so that CopyOriented can tell
// E_NOTIMPL from a real error; the image is usable only if `result` succeeded.
Image CopyPixels(IWICBitmapSource* source, HRESULT& result) {
  Image image;
  result = source->GetSize(&image.width, &image.height);
  if (FAILED(result)) return image;
  image.rgba.resize(size_t{image.width} * image.height * 4);
  // Rows are packed at four bytes a pixel. The buffer's size must fit in a UINT, which is why the
  // source has to be checked for size beforehand.
  result = source->CopyPixels(nullptr, image.width * 4, static_cast<UINT>(image.rgba.size()), image.rgba.data());
  return image;
}

// Where each shown pixel comes from in the stored image, as EXIF defines the
// orientations: 5 to 8 swap the sides.
Image Turned(const Image& stored, uint16_t orientation) {
  const uint32_t w = stored.width;
  const uint32_t h = stored.height;
  const bool swapsSides = orientation >= 5;
  Image shown;
  shown.width = swapsSides ? h : w;
  shown.height = swapsSides ? w : h;
  shown.rgba.resize(stored.rgba.size());
  // Walks the shown image and looks up each pixel's source. For a stored 3x2 image and orientation
  // 6 the shown one is 2x3, and its top left pixel (0, 0) comes from (0, 1), the stored bottom
  // left.
  for (uint32_t y = 0; y < shown.height; ++y) {
    for (uint32_t x = 0; x < shown.width; ++x) {
      uint32_t sx = x;
      uint32_t sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      std::memcpy(&shown.rgba[(size_t{y} * shown.width + x) * 4], &stored.rgba[(size_t{sy} * w + sx) * 4], 4);
    }
  }
  return shown;
}

}  // namespace

uint16_t FrameOrientation(IWICBitmapFrameDecode* frame, const GUID& container, const std::vector<uint8_t>& fileStart) {
  const wchar_t* query = OrientationQuery(container);
  if (!query) return 1;
  const uint16_t queried = QueriedOrientation(frame, query);
  if (queried != 0) return queried;
  const uint16_t own = ExifOrientation(fileStart);
  // 0 must not get out, as CopyOriented takes any number but 1 for a turn.
  return own != 0 ? own : 1;
}

Image CopyOriented(IWICImagingFactory* factory, IWICBitmapSource* source, uint16_t orientation,
                   const std::wstring& what) {
  HRESULT result = S_OK;
  if (orientation != 1) {
    ComPtr<IWICBitmapFlipRotator> rotator;
    result = factory->CreateBitmapFlipRotator(&rotator);
    if (SUCCEEDED(result)) result = rotator->Initialize(source, TransformOf(orientation));
    if (SUCCEEDED(result)) {
      Image image = CopyPixels(rotator.Get(), result);
      if (SUCCEEDED(result)) return image;
    }
    // E_NOTIMPL may come from setting up the rotator or only from copying through it; both fall
    // through to the plain copy below, while other errors end here.
    if (result != E_NOTIMPL) ThrowIfFailed(result, kExitBadImage, what);
  }
  Image image = CopyPixels(source, result);
  ThrowIfFailed(result, kExitBadImage, what);
  return orientation == 1 ? image : Turned(image, orientation);
}

}  // namespace vistrel_view
