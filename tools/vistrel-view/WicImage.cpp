/*
 * Loads and saves image files through WIC. Loading reads the start of the file for its header size
 * and orientation, opens a decoder, checks the frame's size, and has CopyOriented copy the frame
 * out through a converter to 32-bit RGBA. Saving packs the pixels as 24-bit BGR, encodes them into
 * an OutputFile's stream and calls Replace only once neither the encoder nor the stream has
 * reported a failure.
 */
#include "WicImage.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <optional>

#include "Failure.h"
#include "HeaderPixelSize.h"
#include "ImageOrientation.h"
#include "ImageSizeLimit.h"
#include "OutputFile.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {
namespace {

// The caller passes the exit code, since a missing WIC counts as a bad image when loading and as a
// failed write when saving.
ComPtr<IWICImagingFactory> CreateFactory(ExitCode code) {
  ComPtr<IWICImagingFactory> factory;
  ThrowIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
                code, L"the Windows Imaging Component is not available");
  return factory;
}

const GUID& ContainerOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::kJpeg:
      return GUID_ContainerFormatJpeg;
    case ImageFormat::kBmp:
      return GUID_ContainerFormatBmp;
    case ImageFormat::kTiff:
      return GUID_ContainerFormatTiff;
    // PNG leaves the switch for the return below, which also serves a value outside the enum, so a
    // reference is returned in every case.
    case ImageFormat::kPng:
      break;
  }
  return GUID_ContainerFormatPng;
}

// The encoder's options for one frame: for JPEG its quality.
void SetFrameOptions(IPropertyBag2* properties, ImageFormat format, const std::wstring& what) {
  // For the other formats the property bag stays untouched and the encoder uses its defaults.
  if (format != ImageFormat::kJpeg) return;
  PROPBAG2 option = {};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value = {};
  // The type tag must match the union member set next: VT_R4 goes with fltVal, and WIC takes this
  // option as a float.
  value.vt = VT_R4;
  value.fltVal = kJpegQuality;
  ThrowIfFailed(properties->Write(1, &option, &value), kExitWriteFailed, what + L": cannot set the JPEG quality");
}

void WriteFrame(IWICImagingFactory* factory, IStream* stream, ImageFormat format, const Image& image,
                const std::wstring& what) {
  // Starting with size_t keeps the product from being computed in 32 bits where size_t is wider.
  // The loop relies on rgba holding width * height * 4 bytes. Pixel 1, for example, fills bgr[3],
  // bgr[4] and bgr[5] from rgba[6], rgba[5] and rgba[4]: blue, green, red.
  std::vector<uint8_t> bgr(size_t{image.width} * image.height * 3);
  for (size_t pixel = 0; pixel < size_t{image.width} * image.height; ++pixel) {
    bgr[pixel * 3 + 0] = image.rgba[pixel * 4 + 2];
    bgr[pixel * 3 + 1] = image.rgba[pixel * 4 + 1];
    bgr[pixel * 3 + 2] = image.rgba[pixel * 4 + 0];
  }
  ComPtr<IWICBitmapEncoder> encoder;
  ThrowIfFailed(factory->CreateEncoder(ContainerOf(format), nullptr, &encoder), kExitWriteFailed, what);
  ThrowIfFailed(encoder->Initialize(stream, WICBitmapEncoderNoCache), kExitWriteFailed, what);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> properties;
  ThrowIfFailed(encoder->CreateNewFrame(&frame, &properties), kExitWriteFailed, what);
  // The options must be in the bag before the frame's Initialize, which reads them.
  SetFrameOptions(properties.Get(), format, what);
  ThrowIfFailed(frame->Initialize(properties.Get()), kExitWriteFailed, what);
  ThrowIfFailed(frame->SetSize(image.width, image.height), kExitWriteFailed, what);
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  ThrowIfFailed(frame->SetPixelFormat(&pixelFormat), kExitWriteFailed, what);
  // SetPixelFormat can succeed yet write back a different format, the nearest the encoder
  // supports. Going on would then have the BGR bytes read in the wrong layout.
  if (pixelFormat != GUID_WICPixelFormat24bppBGR) {
    throw Failure{kExitWriteFailed, what + L": the encoder does not take 24-bit BGR"};
  }
  // Rows are packed without padding, so the stride is width * 3: 15 bytes for a width of 5.
  ThrowIfFailed(frame->WritePixels(image.height, image.width * 3, static_cast<UINT>(bgr.size()), bgr.data()),
                kExitWriteFailed, what);
  // The frame is committed before its encoder; without both commits the file is incomplete.
  ThrowIfFailed(frame->Commit(), kExitWriteFailed, what);
  ThrowIfFailed(encoder->Commit(), kExitWriteFailed, what);
}

// The first bytes of the file, for what must be known before a decoder sees
// it. Throws Failure(kExitBadImage), naming a denied access as such.
std::vector<uint8_t> ReadFileStart(const std::wstring& path) {
  constexpr DWORD kSize = 1 << 20;  // EXIF segments come before a JPEG's frame, in 64 KiB at most each
  // Sharing all access lets the file open even while another program holds it open for writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const std::wstring what = L"cannot read " + path;
  if (file == INVALID_HANDLE_VALUE) ThrowIfFileFailed(HRESULT_FROM_WIN32(GetLastError()), kExitBadImage, what);
  std::vector<uint8_t> bytes(kSize);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), kSize, &read, nullptr);
  // The error is taken before CloseHandle, which may overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) ThrowIfFileFailed(HRESULT_FROM_WIN32(error), kExitBadImage, what);
  // Cuts the buffer to what was read: a file shorter than kSize gives just its own bytes, an empty
  // one an empty vector.
  bytes.resize(read);
  return bytes;
}

}  // namespace

Image LoadImageFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure{kExitBadImage, L"image " + path + L" does not exist"};
  // CreateFileW refuses a folder opened this way with an access error, so ReadFileStart would
  // otherwise name the wrong cause.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw Failure{kExitBadImage, L"image " + path + L" is a folder"};
  const std::vector<uint8_t> fileStart = ReadFileStart(path);
  // Size first: Wine's decoders of some formats decode every pixel as they
  // are created. Only a side too large counts here; a JPEG may leave its
  // height 0 in the header, to be told after the scan.
  if (const std::optional<PixelSize> size = HeaderPixelSize(fileStart)) {
    // With a limit of 8192, a header of 4000 x 0 goes on to the decoder, while 9000 x 0 is handed
    // to CheckImageSize here.
    if (size->width > kMaxImageSide || size->height > kMaxImageSide) CheckImageSize(size->width, size->height);
  }
  ComPtr<IWICImagingFactory> factory = CreateFactory(kExitBadImage);
  const std::wstring what = L"cannot decode " + path + L" as an image";
  ComPtr<IWICBitmapDecoder> decoder;
  const HRESULT opened = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                            WICDecodeMetadataCacheOnDemand, &decoder);
  if (opened == E_ACCESSDENIED) ThrowIfFileFailed(opened, kExitBadImage, L"cannot read " + path);
  ThrowIfFailed(opened, kExitBadImage, what);
  ComPtr<IWICBitmapFrameDecode> frame;
  ThrowIfFailed(decoder->GetFrame(0, &frame), kExitBadImage, what);
  // The frame's size before any of its pixels.
  UINT width = 0;
  UINT height = 0;
  ThrowIfFailed(frame->GetSize(&width, &height), kExitBadImage, what);
  // This check uses the decoder's own size, so it also covers files whose header gave none or a
  // height of 0.
  CheckImageSize(width, height);
  GUID container = {};
  ThrowIfFailed(decoder->GetContainerFormat(&container), kExitBadImage, what);
  const uint16_t orientation = FrameOrientation(frame.Get(), container, fileStart);

  ComPtr<IWICFormatConverter> converter;
  ThrowIfFailed(factory->CreateFormatConverter(&converter), kExitBadImage, what);
  // RGBA, unlike PRGBA, keeps alpha straight. The target format has no palette, hence the null
  // palette and the Custom type.
  ThrowIfFailed(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom),
                kExitBadImage, what + L" in 32-bit RGBA");
  return CopyOriented(factory.Get(), converter.Get(), orientation, what);
}

void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image) {
  ComPtr<IWICImagingFactory> factory = CreateFactory(kExitWriteFailed);
  const std::wstring what = L"cannot write " + path;
  OutputFile output(path);
  try {
    WriteFrame(factory.Get(), output.stream(), format, image, what);
  } catch (const Failure&) {
    // The stream's own failure, a full disk say, is the cause to name.
    output.ThrowIfStreamFailed();
    // Reached only when the stream reports no failure of its own; the encoder's failure then
    // stands.
    throw;
  }
  // Checked after success too, in case a stream failure did not surface through the encoder's
  // results. It must precede Replace, or a damaged file could take the old one's place.
  output.ThrowIfStreamFailed();
  output.Replace();
}

}  // namespace vistrel_view
