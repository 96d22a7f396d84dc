#include "ImageReading.h"

#include <propidl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "FileHeaders.h"
#include "RleBitmap.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {

void CheckImageSize(uint32_t width, uint32_t height) {
  // A bitmap's sides are signed, and its decoder hands a negative width on
  // as a huge unsigned one: said as the file has it.
  const auto side = [](uint32_t value) {
    return value > INT32_MAX ? std::to_wstring(static_cast<int64_t>(value) - (int64_t{1} << 32))
                             : std::to_wstring(value);
  };
  const std::wstring size = side(width) + L"x" + side(height);
  if (width == 0 || height == 0) throw Failure{kExitBadImage, L"the image is " + size + L" pixels, which is none"};
  if (width > INT32_MAX || height > INT32_MAX) {
    throw Failure{kExitBadImage, L"the image is " + size + L" pixels: a side cannot be negative"};
  }
  if (width > kMaxImageSide || height > kMaxImageSide) {
    throw Failure{kExitBadImage,
                  L"the image is " + size + L" pixels; Direct3D 10 textures have at most 8192 a side"};
  }
}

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
  if (FAILED(reader->GetMetadataByName(query, &value))) return 0;
  // Present but not one SHORT from 1 to 8: malformed, which means 1.
  const uint16_t orientation = value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8 ? value.uiVal : 1;
  PropVariantClear(&value);
  return orientation;
}

Image CopyPixels(IWICBitmapSource* source, HRESULT& result) {
  Image image;
  result = source->GetSize(&image.width, &image.height);
  if (FAILED(result)) return image;
  image.rgba.resize(size_t{image.width} * image.height * 4);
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

WICBitmapTransformOptions TransformOf(uint16_t orientation) {
  switch (orientation) {
    case 2:
      return WICBitmapTransformFlipHorizontal;
    case 3:
      return WICBitmapTransformRotate180;
    case 4:
      return WICBitmapTransformFlipVertical;
    case 5:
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

uint16_t FrameOrientation(IWICBitmapFrameDecode* frame, const GUID& container, const ByteSource& file) {
  const wchar_t* query = OrientationQuery(container);
  if (!query) return 1;
  const uint16_t queried = QueriedOrientation(frame, query);
  if (queried != 0) return queried;
  const uint16_t own = ExifOrientation(file);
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
    if (result != E_NOTIMPL) ThrowIfFailed(result, kExitBadImage, what);
  }
  Image image = CopyPixels(source, result);
  ThrowIfFailed(result, kExitBadImage, what);
  return orientation == 1 ? image : Turned(image, orientation);
}

ComPtr<IWICImagingFactory> CreateImagingFactory(ExitCode code) {
  ComPtr<IWICImagingFactory> factory;
  ThrowIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
                code, L"the Windows Imaging Component is not available");
  return factory;
}

namespace {

// The image file read by this process itself, for what must be known before a
// decoder sees it, through a window of the file's bytes that moves as the
// reads go. Throws Failure(kExitBadImage), naming a denied access as such.
class ImageFileBytes final : public ByteSource {
 public:
  explicit ImageFileBytes(const std::wstring& path) : what_(L"cannot read " + path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) ThrowIfFileFailed(HRESULT_FROM_WIN32(GetLastError()), kExitBadImage, what_);
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file_, &size)) {
      const DWORD error = GetLastError();
      CloseHandle(file_);
      ThrowIfFileFailed(HRESULT_FROM_WIN32(error), kExitBadImage, what_);
    }
    size_ = static_cast<uint64_t>(size.QuadPart);
  }
  ImageFileBytes(const ImageFileBytes&) = delete;
  ImageFileBytes& operator=(const ImageFileBytes&) = delete;
  ~ImageFileBytes() override { CloseHandle(file_); }

  size_t ReadAt(uint64_t offset, uint8_t* into, size_t size) const override {
    size_t done = 0;
    while (done < size && offset + done < size_) {
      const uint64_t at = offset + done;
      if (at < windowStart_ || at >= windowStart_ + window_.size()) {
        if (!Fill(at)) return done;
      }
      const size_t inWindow = static_cast<size_t>(windowStart_ + window_.size() - at);
      const size_t count = std::min(size - done, inWindow);
      std::memcpy(into + done, &window_[static_cast<size_t>(at - windowStart_)], count);
      done += count;
    }
    return done;
  }

  uint64_t Size() const override { return size_; }

  // Throws Failure(kExitBadImage) when a read has failed.
  void ThrowIfReadFailed() const {
    if (readError_ != ERROR_SUCCESS) ThrowIfFileFailed(HRESULT_FROM_WIN32(readError_), kExitBadImage, what_);
  }

 private:
  static constexpr DWORD kWindow = 64 * 1024;

  bool Fill(uint64_t at) const {
    window_.resize(kWindow);
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    if (!ReadFile(file_, window_.data(), kWindow, &read, &where)) {
      readError_ = GetLastError();
      read = 0;
    }
    window_.resize(read);
    windowStart_ = at;
    return read != 0;
  }

  std::wstring what_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
  mutable std::vector<uint8_t> window_;
  mutable uint64_t windowStart_ = 0;
  mutable DWORD readError_ = ERROR_SUCCESS;
};

}  // namespace

namespace {

// "cannot decode PATH: " and why, from the viewer's own readers (ASCII).
Failure Damaged(const std::wstring& path, const std::string& damage) {
  return Failure{kExitBadImage, L"cannot decode " + path + L": " + std::wstring(damage.begin(), damage.end())};
}

// An RLE bitmap, decoded by the viewer itself (RleBitmap.h).
Image DecodedRleBitmap(const ImageFileBytes& fileBytes, const RleBitmapHeader& header) {
  CheckImageSize(header.width, header.height);
  Image image;
  image.width = header.width;
  image.height = header.height;
  image.rgba = DecodeRleBitmap(fileBytes, header);
  fileBytes.ThrowIfReadFailed();
  return image;
}

// A GIF's bytes up to the end of its first image, and a trailer: all its
// decoder is given, as Wine's decodes every frame when it is made.
std::vector<uint8_t> GifFirstImage(const ImageFileBytes& fileBytes, uint64_t end, const std::wstring& path) {
  if (end >= SIZE_MAX) throw Failure{kExitOutOfMemory, L"cannot read " + path + L": out of memory"};
  std::vector<uint8_t> bytes(static_cast<size_t>(end) + 1);
  const size_t read = fileBytes.ReadAt(0, bytes.data(), bytes.size() - 1);
  fileBytes.ThrowIfReadFailed();
  if (read != bytes.size() - 1) throw Failure{kExitBadImage, L"cannot read " + path + L": it changed while read"};
  bytes.back() = 0x3B;
  return bytes;
}

}  // namespace

Image LoadImageFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure{kExitBadImage, L"image " + path + L" does not exist"};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw Failure{kExitBadImage, L"image " + path + L" is a folder"};
  const ImageFileBytes fileBytes(path);
  // The file's structure and sizes first, from its own bytes: Wine's
  // decoders crash on some damaged files, and those of some formats decode
  // every pixel as they are created. Only a side too large counts here; a
  // JPEG may leave its height 0 in the header, to be told after the scan.
  const FileInspection inspection = InspectFile(fileBytes);
  fileBytes.ThrowIfReadFailed();
  if (const std::optional<PixelSize> size = inspection.size) {
    if (size->width > kMaxImageSide || size->height > kMaxImageSide) CheckImageSize(size->width, size->height);
  }
  if (!inspection.damage.empty()) throw Damaged(path, inspection.damage);
  const RleBitmapRead rle = ReadRleBitmapHeader(fileBytes);
  fileBytes.ThrowIfReadFailed();
  if (rle.kind == RleBitmapKind::kDamaged) throw Damaged(path, rle.damage);
  if (rle.kind == RleBitmapKind::kRle) return DecodedRleBitmap(fileBytes, rle.header);

  ComPtr<IWICImagingFactory> factory = CreateImagingFactory(kExitBadImage);
  const std::wstring what = L"cannot decode " + path + L" as an image";
  // A GIF's decoder reads from its first image's bytes, which outlive it.
  std::vector<uint8_t> gifFirstImage;
  ComPtr<IWICStream> gifStream;
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT opened = S_OK;
  if (inspection.gifFirstImageEnd) {
    gifFirstImage = GifFirstImage(fileBytes, *inspection.gifFirstImageEnd, path);
    ThrowIfFailed(factory->CreateStream(&gifStream), kExitBadImage, what);
    ThrowIfFailed(gifStream->InitializeFromMemory(gifFirstImage.data(), static_cast<DWORD>(gifFirstImage.size())),
                  kExitBadImage, what);
    opened = factory->CreateDecoderFromStream(gifStream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  } else {
    opened = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder);
  }
  if (opened == E_ACCESSDENIED) ThrowIfFileFailed(opened, kExitBadImage, L"cannot read " + path);
  ThrowIfFailed(opened, kExitBadImage, what);
  ComPtr<IWICBitmapFrameDecode> frame;
  ThrowIfFailed(decoder->GetFrame(0, &frame), kExitBadImage, what);
  // The frame's size before any of its pixels.
  UINT width = 0;
  UINT height = 0;
  ThrowIfFailed(frame->GetSize(&width, &height), kExitBadImage, what);
  CheckImageSize(width, height);
  GUID container = {};
  ThrowIfFailed(decoder->GetContainerFormat(&container), kExitBadImage, what);
  const uint16_t orientation = FrameOrientation(frame.Get(), container, fileBytes);

  ComPtr<IWICFormatConverter> converter;
  ThrowIfFailed(factory->CreateFormatConverter(&converter), kExitBadImage, what);
  ThrowIfFailed(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom),
                kExitBadImage, what + L" in 32-bit RGBA");
  return CopyOriented(factory.Get(), converter.Get(), orientation, what);
}

}  // namespace vistrel_view
