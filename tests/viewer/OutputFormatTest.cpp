// --out's formats: which file names name which format, and the files that the
// viewer_format_* cases wrote of one frame, decoded through WIC. The lossless
// ones must hold the PNG's pixels exactly, the JPEG nearly.
#include <gtest/gtest.h>
#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "ImageReading.h"
#include "ImageWriting.h"
#include "Reporting.h"
#include "TestFiles.h"

namespace vistrel_view {
namespace {

using Microsoft::WRL::ComPtr;

struct NameCase {
  const wchar_t* path;
  std::optional<ImageFormat> format;
};

void PrintTo(const NameCase& entry, std::ostream* out) {
  const std::wstring path = entry.path;
  *out << std::string(path.begin(), path.end());
}

const NameCase kNames[] = {
    {L"frame.png", ImageFormat::kPng},
    {L"FRAME.PNG", ImageFormat::kPng},
    {L"frame.jpg", ImageFormat::kJpeg},
    {L"frame.jpeg", ImageFormat::kJpeg},
    {L"frame.JPeG", ImageFormat::kJpeg},
    {L"frame.bmp", ImageFormat::kBmp},
    {L"frame.tif", ImageFormat::kTiff},
    {L"frame.tiff", ImageFormat::kTiff},
    {L"C:\\frames.bmp\\frame.tif", ImageFormat::kTiff},
    {L"archive.tar.png", ImageFormat::kPng},
    {L".png", ImageFormat::kPng},
    {L"frame.gif", std::nullopt},
    {L"frame.webp", std::nullopt},
    {L"frame.pngx", std::nullopt},
    {L"frame.", std::nullopt},
    {L"frame", std::nullopt},
    {L"frames.png/frame", std::nullopt},
    {L"frames.png\\frame", std::nullopt},
    {L"", std::nullopt},
};

class FormatOfName : public testing::TestWithParam<NameCase> {};

TEST_P(FormatOfName, FollowsTheExtensionOfTheFileName) {
  EXPECT_EQ(ImageFormatOfName(GetParam().path), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Names, FormatOfName, testing::ValuesIn(kNames));

// The same frame in every format (tests/viewer/CMakeLists.txt).
constexpr char kPngFrame[] = "Bilder-\xC3\xA4\xC3\xB6\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC/format.png";

struct WrittenFile {
  const char* file;
  const GUID* container;
  bool lossless;             // holds the PNG's pixels exactly
  double leastPsnr;          // in dB, against the PNG, over R, G and B
};

void PrintTo(const WrittenFile& file, std::ostream* out) { *out << file.file; }

// The JPEG encoder under Wine writes quality 75 whatever it is asked: this
// frame scores 34.0 dB. The PNG of the frame one pixel to the side scores
// 25.6 dB, the frame with red and blue swapped 16.9 dB.
const WrittenFile kWrittenFiles[] = {
    {"format.jpg", &GUID_ContainerFormatJpeg, false, 32.0},
    {"format.BMP", &GUID_ContainerFormatBmp, true, 0.0},
    {"format.tiff", &GUID_ContainerFormatTiff, true, 0.0},
};

std::wstring Widen(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

class WrittenFrame : public testing::TestWithParam<WrittenFile> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    folder_ = vistrel_test::EnvironmentText(L"VISTREL_VIEWER_FRAMES");
    ASSERT_FALSE(folder_.empty()) << "VISTREL_VIEWER_FRAMES names no folder of frames";
    folder_ += L"/";
  }
  void TearDown() override { CoUninitialize(); }

  Image Load(const std::string& file) {
    try {
      return LoadImageFile(folder_ + Widen(file));
    } catch (const Failure& failure) {
      ADD_FAILURE() << "cannot read " << file << ": " << std::string(failure.message.begin(), failure.message.end());
      return Image();
    }
  }

  std::wstring folder_;
};

TEST_P(WrittenFrame, IsOfTheFormatItsNameAsksFor) {
  ComPtr<IWICImagingFactory> factory;
  ASSERT_TRUE(SUCCEEDED(
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))));
  ComPtr<IWICBitmapDecoder> decoder;
  ASSERT_TRUE(SUCCEEDED(factory->CreateDecoderFromFilename((folder_ + Widen(GetParam().file)).c_str(), nullptr,
                                                           GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder)));
  GUID container = {};
  ASSERT_TRUE(SUCCEEDED(decoder->GetContainerFormat(&container)));
  EXPECT_TRUE(container == *GetParam().container);
}

TEST_P(WrittenFrame, HoldsTheFrameOfThePng) {
  const Image png = Load(kPngFrame);
  const Image written = Load(GetParam().file);
  ASSERT_EQ(png.width, 160u);
  ASSERT_EQ(png.height, 120u);
  ASSERT_EQ(written.width, png.width);
  ASSERT_EQ(written.height, png.height);
  if (GetParam().lossless) {
    EXPECT_TRUE(written.rgba == png.rgba);
    return;
  }
  double squares = 0.0;
  for (size_t i = 0; i < png.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const double difference = written.rgba[i] - png.rgba[i];
    squares += difference * difference;
  }
  const double psnr = 10.0 * std::log10(255.0 * 255.0 / (squares / (png.rgba.size() / 4 * 3)));
  EXPECT_GE(psnr, GetParam().leastPsnr);
}

INSTANTIATE_TEST_SUITE_P(Written, WrittenFrame, testing::ValuesIn(kWrittenFiles));

}  // namespace
}  // namespace vistrel_view
