#include "WicImage.h"

#include <wincodec.h>
#include <wrl/client.h>

#include "Failure.h"

using Microsoft::WRL::ComPtr;

namespace vistrel_view {
namespace {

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
    case ImageFormat::kPng:
      break;
  }
  return GUID_ContainerFormatPng;
}

// The encoder's options for one frame: for JPEG its quality.
void SetFrameOptions(IPropertyBag2* properties, ImageFormat format, const std::wstring& what) {
  if (format != ImageFormat::kJpeg) return;
  PROPBAG2 option = {};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value = {};
  value.vt = VT_R4;
  value.fltVal = kJpegQuality;
  ThrowIfFailed(properties->Write(1, &option, &value), kExitWriteFailed, what + L": cannot set the JPEG quality");
}

void WriteFrame(IWICImagingFactory* factory, IWICStream* stream, ImageFormat format, const Image& image,
                const std::wstring& what) {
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
  SetFrameOptions(properties.Get(), format, what);
  ThrowIfFailed(frame->Initialize(properties.Get()), kExitWriteFailed, what);
  ThrowIfFailed(frame->SetSize(image.width, image.height), kExitWriteFailed, what);
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  ThrowIfFailed(frame->SetPixelFormat(&pixelFormat), kExitWriteFailed, what);
  if (pixelFormat != GUID_WICPixelFormat24bppBGR) {
    throw Failure{kExitWriteFailed, what + L": the encoder does not take 24-bit BGR"};
  }
  ThrowIfFailed(frame->WritePixels(image.height, image.width * 3, static_cast<UINT>(bgr.size()), bgr.data()),
                kExitWriteFailed, what);
  ThrowIfFailed(frame->Commit(), kExitWriteFailed, what);
  ThrowIfFailed(encoder->Commit(), kExitWriteFailed, what);
}

}  // namespace

Image LoadImageFile(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw Failure{kExitBadImage, L"image " + path + L" does not exist"};
  }
  ComPtr<IWICImagingFactory> factory = CreateFactory(kExitBadImage);
  const std::wstring what = L"cannot decode " + path + L" as an image";
  ComPtr<IWICBitmapDecoder> decoder;
  ThrowIfFailed(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder),
                kExitBadImage, what);
  ComPtr<IWICBitmapFrameDecode> frame;
  ThrowIfFailed(decoder->GetFrame(0, &frame), kExitBadImage, what);
  ComPtr<IWICFormatConverter> converter;
  ThrowIfFailed(factory->CreateFormatConverter(&converter), kExitBadImage, what);
  ThrowIfFailed(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom),
                kExitBadImage, what + L" in 32-bit RGBA");

  Image image;
  ThrowIfFailed(converter->GetSize(&image.width, &image.height), kExitBadImage, what);
  const uint64_t stride = uint64_t{image.width} * 4;
  const uint64_t size = stride * image.height;
  if (image.width == 0 || image.height == 0 || size > 0x7FFFFFFF) {
    throw Failure{kExitBadImage, path + L" has an unusable size"};
  }
  image.rgba.resize(static_cast<size_t>(size));
  ThrowIfFailed(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size), image.rgba.data()),
                kExitBadImage, what);
  return image;
}

void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image) {
  ComPtr<IWICImagingFactory> factory = CreateFactory(kExitWriteFailed);
  const std::wstring what = L"cannot write " + path;
  ComPtr<IWICStream> stream;
  ThrowIfFailed(factory->CreateStream(&stream), kExitWriteFailed, what);
  ThrowIfFailed(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), kExitWriteFailed, what);
  try {
    WriteFrame(factory.Get(), stream.Get(), format, image, what);
  } catch (...) {
    // No half-written file is left to pass for a frame.
    stream.Reset();
    DeleteFileW(path.c_str());
    throw;
  }
}

}  // namespace vistrel_view
