// The viewer's image loading, on files made here: the EXIF orientations of
// JPEG and TIFF photos, an image too large for a texture refused from its
// header before any pixel is decoded, and a folder named as one.
#include <gtest/gtest.h>
#include <objbase.h>
#include <psapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "Reporting.h"

namespace vistrel_view {
namespace {

using Microsoft::WRL::ComPtr;
using Bytes = std::vector<uint8_t>;

// The stored picture: 3 x 2 blocks of 16 x 16 pixels, each its own colour;
// blocks as large as a JPEG's colour sampling keep the colours clean.
constexpr uint32_t kBlock = 16;
constexpr uint32_t kStoredWidth = 3 * kBlock;
constexpr uint32_t kStoredHeight = 2 * kBlock;

struct Rgb {
  int r, g, b;
};

const Rgb kBlockColours[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{255, 255, 255}, {0, 0, 0}, {255, 255, 0}}};

Rgb StoredColour(uint32_t x, uint32_t y) { return kBlockColours[y / kBlock][x / kBlock]; }

// The stored picture's corner blocks.
enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
const Rgb& CornerColour(Corner corner) {
  switch (corner) {
    case kTopLeft:
      return kBlockColours[0][0];
    case kTopRight:
      return kBlockColours[0][2];
    case kBottomLeft:
      return kBlockColours[1][0];
    case kBottomRight:
      break;
  }
  return kBlockColours[1][2];
}

// Where the stored corners are shown, from EXIF's words for each value: which
// side of the picture the stored 0th row and 0th column are on.
struct Orientation {
  uint16_t value;
  const char* words;
  bool sidesSwapped;
  Corner shownTopLeft, shownTopRight, shownBottomLeft, shownBottomRight;  // stored corners
};

void PrintTo(const Orientation& orientation, std::ostream* out) {
  *out << orientation.value << " (" << orientation.words << ")";
}

const Orientation kOrientations[] = {
    {1, "row 0 top, column 0 left", false, kTopLeft, kTopRight, kBottomLeft, kBottomRight},
    {2, "row 0 top, column 0 right", false, kTopRight, kTopLeft, kBottomRight, kBottomLeft},
    {3, "row 0 bottom, column 0 right", false, kBottomRight, kBottomLeft, kTopRight, kTopLeft},
    {4, "row 0 bottom, column 0 left", false, kBottomLeft, kBottomRight, kTopLeft, kTopRight},
    {5, "row 0 left, column 0 top", true, kTopLeft, kBottomLeft, kTopRight, kBottomRight},
    {6, "row 0 right, column 0 top", true, kBottomLeft, kTopLeft, kBottomRight, kTopRight},
    {7, "row 0 right, column 0 bottom", true, kBottomRight, kTopRight, kBottomLeft, kTopLeft},
    {8, "row 0 left, column 0 bottom", true, kTopRight, kBottomRight, kTopLeft, kBottomLeft},
};

void Put16(Bytes& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes& bytes, uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}
void PutEntry(Bytes& bytes, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(bytes, tag);
  Put16(bytes, type);
  Put32(bytes, count);
  Put32(bytes, value);
}
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kOrientationTag = 274;

// An uncompressed 8-bit RGB TIFF of the stored picture (little-endian), with
// the orientation tag when `orientation` is given.
Bytes TiffFile(std::optional<uint16_t> orientation) {
  const uint32_t entries = orientation ? 11 : 10;
  const uint32_t ifd = 8;
  const uint32_t bitsPerSample = ifd + 2 + entries * 12 + 4;
  const uint32_t pixels = bitsPerSample + 6;
  Bytes bytes = {'I', 'I', 42, 0};
  Put32(bytes, ifd);
  Put16(bytes, entries);
  // In ascending tag order, as TIFF wants.
  PutEntry(bytes, 256, kShort, 1, kStoredWidth);
  PutEntry(bytes, 257, kShort, 1, kStoredHeight);
  PutEntry(bytes, 258, kShort, 3, bitsPerSample);
  PutEntry(bytes, 259, kShort, 1, 1);  // no compression
  PutEntry(bytes, 262, kShort, 1, 2);  // RGB
  PutEntry(bytes, 273, kLong, 1, pixels);
  if (orientation) PutEntry(bytes, kOrientationTag, kShort, 1, *orientation);
  PutEntry(bytes, 277, kShort, 1, 3);
  PutEntry(bytes, 278, kShort, 1, kStoredHeight);
  PutEntry(bytes, 279, kLong, 1, kStoredWidth * kStoredHeight * 3);
  PutEntry(bytes, 284, kShort, 1, 1);  // chunky
  Put32(bytes, 0);  // no next IFD
  for (int i = 0; i < 3; ++i) Put16(bytes, 8);
  for (uint32_t y = 0; y < kStoredHeight; ++y) {
    for (uint32_t x = 0; x < kStoredWidth; ++x) {
      const Rgb colour = StoredColour(x, y);
      bytes.insert(bytes.end(), {static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                                 static_cast<uint8_t>(colour.b)});
    }
  }
  return bytes;
}

// The stored picture as a JPEG, through WIC's encoder.
Bytes EncodedJpeg() {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  Bytes bgr;
  for (uint32_t y = 0; y < kStoredHeight; ++y) {
    for (uint32_t x = 0; x < kStoredWidth; ++x) {
      const Rgb colour = StoredColour(x, y);
      bgr.insert(bgr.end(), {static_cast<uint8_t>(colour.b), static_cast<uint8_t>(colour.g),
                             static_cast<uint8_t>(colour.r)});
    }
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  HGLOBAL memory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(CreateStreamOnHGlobal(nullptr, FALSE, &stream)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(kStoredWidth, kStoredHeight)) || FAILED(frame->SetPixelFormat(&format)) ||
      FAILED(frame->WritePixels(kStoredHeight, kStoredWidth * 3, static_cast<UINT>(bgr.size()), bgr.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()) || FAILED(GetHGlobalFromStream(stream.Get(), &memory))) {
    return {};
  }
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
  Bytes bytes(data, data + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  GlobalFree(memory);
  return bytes;
}

// An EXIF segment (APP1) whose IFD holds `entry` (12 bytes), or `body` as it
// is when given.
Bytes ExifSegment(const Bytes& ifdEntry, std::optional<Bytes> body = std::nullopt) {
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  tiff.insert(tiff.end(), ifdEntry.begin(), ifdEntry.end());
  Put32(tiff, 0);
  const Bytes& content = body ? *body : tiff;
  Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), content.begin(), content.end());
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  return segment;
}

Bytes OrientationEntry(uint16_t type, uint32_t count, uint32_t value) {
  Bytes entry;
  PutEntry(entry, kOrientationTag, type, count, value);
  return entry;
}

// `jpeg` with `segment` right after its start of image.
Bytes WithSegment(const Bytes& jpeg, const Bytes& segment) {
  Bytes bytes(jpeg.begin(), jpeg.begin() + 2);
  bytes.insert(bytes.end(), segment.begin(), segment.end());
  bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
  return bytes;
}

// A PNG of the signature and the IHDR chunk only: no pixels at all.
Bytes PngHeaderOnly(uint32_t width, uint32_t height) {
  Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // 8-bit RGBA, then a CRC left as 0
  return bytes;
}

// A JPEG's start of image, a comment segment and a baseline frame header
// (SOF0) for three components: no tables, no scan.
Bytes JpegHeaderOnly(uint32_t width, uint32_t height) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xFE, 0, 6, 'n', 'o', 'n', 'e', 0xFF, 0xC0, 0, 17, 8};
  for (uint32_t value : {height, width}) bytes.insert(bytes.end(), {uint8_t(value >> 8), uint8_t(value)});
  bytes.push_back(3);
  for (uint8_t component = 1; component <= 3; ++component) bytes.insert(bytes.end(), {component, 0x11, 0});
  return bytes;
}

// A GIF's header and logical screen descriptor only.
Bytes GifHeaderOnly(uint32_t width, uint32_t height) {
  Bytes bytes = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(bytes, width);
  Put16(bytes, height);
  bytes.insert(bytes.end(), {0, 0, 0});
  return bytes;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class ImageLoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    folder_ = std::wstring(folder) + L"vistrel-image-load-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder_.c_str());
    CoUninitialize();
  }

  std::wstring Write(const std::wstring& name, const Bytes& bytes) {
    const std::wstring path = folder_ + L"\\" + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
    files_.push_back(path);
    return path;
  }

  std::optional<Image> Load(const std::wstring& path) {
    try {
      return LoadImageFile(path);
    } catch (const Failure& failure) {
      ADD_FAILURE() << Narrow(failure.message);
      return std::nullopt;
    }
  }

  // The failure LoadImageFile throws, if any.
  std::optional<Failure> LoadFailure(const std::wstring& path) {
    try {
      LoadImageFile(path);
    } catch (const Failure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  std::wstring folder_;
  std::vector<std::wstring> files_;
};

testing::AssertionResult ColourNear(const Image& image, uint32_t x, uint32_t y, const Rgb& expected, int tolerance) {
  const uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
  if (std::abs(p[0] - expected.r) <= tolerance && std::abs(p[1] - expected.g) <= tolerance &&
      std::abs(p[2] - expected.b) <= tolerance && p[3] == 255) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "at " << x << ", " << y << ": (" << int{p[0]} << ", " << int{p[1]} << ", "
                                     << int{p[2]} << ", " << int{p[3]} << "), expected (" << expected.r << ", "
                                     << expected.g << ", " << expected.b << ")";
}

// The image shows the stored picture turned as `orientation` says: its size,
// and the middle of each corner block.
void ExpectShownAs(const Image& image, const Orientation& orientation, int tolerance) {
  const uint32_t width = orientation.sidesSwapped ? kStoredHeight : kStoredWidth;
  const uint32_t height = orientation.sidesSwapped ? kStoredWidth : kStoredHeight;
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  const uint32_t inset = kBlock / 2;
  EXPECT_TRUE(ColourNear(image, inset, inset, CornerColour(orientation.shownTopLeft), tolerance)) << "top left";
  EXPECT_TRUE(ColourNear(image, width - inset, inset, CornerColour(orientation.shownTopRight), tolerance))
      << "top right";
  EXPECT_TRUE(ColourNear(image, inset, height - inset, CornerColour(orientation.shownBottomLeft), tolerance))
      << "bottom left";
  EXPECT_TRUE(ColourNear(image, width - inset, height - inset, CornerColour(orientation.shownBottomRight), tolerance))
      << "bottom right";
}

// JPEG at Wine's quality 75 keeps these flat colours within a few units.
constexpr int kJpegTolerance = 8;

class Oriented : public ImageLoad, public testing::WithParamInterface<Orientation> {};

TEST_P(Oriented, TiffIsShownTurnedAsItsTagSays) {
  const std::optional<Image> image = Load(Write(L"oriented.tif", TiffFile(GetParam().value)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, GetParam(), 0);
}

TEST_P(Oriented, JpegIsShownTurnedAsItsExifSays) {
  const Bytes jpeg = EncodedJpeg();
  ASSERT_FALSE(jpeg.empty());
  const Bytes exif = ExifSegment(OrientationEntry(kShort, 1, GetParam().value));
  const std::optional<Image> image = Load(Write(L"oriented.jpg", WithSegment(jpeg, exif)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, GetParam(), kJpegTolerance);
}

INSTANTIATE_TEST_SUITE_P(Exif, Oriented, testing::ValuesIn(kOrientations));

// A missing or malformed tag means orientation 1.
struct Malformed {
  const char* name;
  Bytes segment;  // none: no EXIF at all
};

void PrintTo(const Malformed& entry, std::ostream* out) { *out << entry.name; }

std::vector<Malformed> MalformedTags() {
  return {
      {"no_exif", {}},
      {"value_0", ExifSegment(OrientationEntry(kShort, 1, 0))},
      {"value_9", ExifSegment(OrientationEntry(kShort, 1, 9))},
      {"a_long", ExifSegment(OrientationEntry(kLong, 1, 6))},
      {"two_values", ExifSegment(OrientationEntry(kShort, 2, 6))},
      {"ifd_beyond_the_segment", ExifSegment({}, Bytes{'I', 'I', 42, 0, 0xF0, 0, 0, 0})},
      {"not_tiff", ExifSegment({}, Bytes{'X', 'X', 42, 0, 8, 0, 0, 0, 1, 0})},
  };
}

class MalformedOrientation : public ImageLoad, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedOrientation, MeansUpright) {
  const Bytes jpeg = EncodedJpeg();
  ASSERT_FALSE(jpeg.empty());
  const Bytes file = GetParam().segment.empty() ? jpeg : WithSegment(jpeg, GetParam().segment);
  const std::optional<Image> image = Load(Write(L"malformed.jpg", file));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, kOrientations[0], kJpegTolerance);
}

INSTANTIATE_TEST_SUITE_P(Exif, MalformedOrientation, testing::ValuesIn(MalformedTags()),
                         [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

TEST_F(ImageLoad, TiffWithoutTheTagIsUpright) {
  const std::optional<Image> image = Load(Write(L"plain.tif", TiffFile(std::nullopt)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, kOrientations[0], 0);
}

// Too large for a texture: refused from the header, which is all there is of
// these files, with the size in the message, quickly and without a large
// allocation.
struct TooLarge {
  const wchar_t* file;
  Bytes (*header)(uint32_t width, uint32_t height);
  uint32_t width, height;
};

void PrintTo(const TooLarge& size, std::ostream* out) {
  *out << Narrow(size.file) << " " << size.width << "x" << size.height;
}

class TooLargeImage : public ImageLoad, public testing::WithParamInterface<TooLarge> {};

SIZE_T PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakPagefileUsage;
}

TEST_P(TooLargeImage, IsRefusedFromItsHeader) {
  const TooLarge size = GetParam();
  const std::wstring path = Write(size.file, size.header(size.width, size.height));
  const SIZE_T peakBefore = PeakMemory();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Failure> failure = LoadFailure(path);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kExitBadImage);
  const std::wstring sizeText = std::to_wstring(size.width) + L"x" + std::to_wstring(size.height);
  EXPECT_EQ(failure->message, L"the image is " + sizeText + L" pixels; Direct3D 10 textures have at most 8192 a side");
  // No pixel buffer: that of 12000 x 12000 alone would take 576 MB.
  EXPECT_LT(PeakMemory() - peakBefore, SIZE_T{16} << 20);
  std::cout << "refused in " << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Headers, TooLargeImage,
                         testing::Values(TooLarge{L"large.png", PngHeaderOnly, 12000, 12000},
                                         TooLarge{L"large.png", PngHeaderOnly, 30000, 30000},
                                         TooLarge{L"large.png", PngHeaderOnly, 9000, 10},
                                         TooLarge{L"large.png", PngHeaderOnly, 10, 8193},
                                         TooLarge{L"large.jpg", JpegHeaderOnly, 12000, 9000},
                                         TooLarge{L"large.gif", GifHeaderOnly, 100, 30000}));

TEST_F(ImageLoad, FolderIsNamedAsOne) {
  const std::optional<Failure> failure = LoadFailure(folder_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kExitBadImage);
  EXPECT_EQ(failure->message, L"image " + folder_ + L" is a folder");
}

}  // namespace
}  // namespace vistrel_view
