// The viewer's image loading, on files made here: the EXIF orientations of
// JPEG and TIFF photos in both byte orders, wherever the EXIF segment lies, the
// flip-rotator's transforms, an image too large for a texture refused from its
// header before any pixel is decoded however far into the file that lies,
// hostile files that must never crash the loader, and a folder named as one.
#include <gtest/gtest.h>
#include <objbase.h>
#include <psapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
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

// A TIFF structure's byte order: II (Intel, little-endian) or MM (Motorola,
// big-endian), which cameras write too.
enum class ByteOrder { kII, kMM };

void PrintTo(ByteOrder order, std::ostream* out) { *out << (order == ByteOrder::kII ? "II" : "MM"); }

// Words of a TIFF structure in its byte order.
struct TiffWriter {
  ByteOrder order;
  Bytes& bytes;

  void U16(uint32_t value) {
    if (order == ByteOrder::kII) return Put16(bytes, value);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  }
  void U32(uint32_t value) {
    if (order == ByteOrder::kII) return Put32(bytes, value);
    U16(value >> 16);
    U16(value & 0xFFFF);
  }
  void Header(uint32_t firstIfd) {
    const Bytes mark = order == ByteOrder::kII ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
    bytes.insert(bytes.end(), mark.begin(), mark.end());
    U32(firstIfd);
  }
  // One value of a SHORT sits in the first two bytes of the value field.
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    if (type == kShort && count == 1) {
      U16(value);
      U16(0);
    } else {
      U32(value);
    }
  }
};

// An uncompressed 8-bit RGB TIFF of the stored picture, with the orientation
// tag when `orientation` is given.
Bytes TiffFile(std::optional<uint16_t> orientation, ByteOrder order = ByteOrder::kII) {
  const uint32_t entries = orientation ? 11 : 10;
  const uint32_t ifd = 8;
  const uint32_t bitsPerSample = ifd + 2 + entries * 12 + 4;
  const uint32_t pixels = bitsPerSample + 6;
  Bytes bytes;
  TiffWriter tiff{order, bytes};
  tiff.Header(ifd);
  tiff.U16(entries);
  // In ascending tag order, as TIFF wants.
  tiff.Entry(256, kShort, 1, kStoredWidth);
  tiff.Entry(257, kShort, 1, kStoredHeight);
  tiff.Entry(258, kShort, 3, bitsPerSample);
  tiff.Entry(259, kShort, 1, 1);  // no compression
  tiff.Entry(262, kShort, 1, 2);  // RGB
  tiff.Entry(273, kLong, 1, pixels);
  if (orientation) tiff.Entry(kOrientationTag, kShort, 1, *orientation);
  tiff.Entry(277, kShort, 1, 3);
  tiff.Entry(278, kShort, 1, kStoredHeight);
  tiff.Entry(279, kLong, 1, kStoredWidth * kStoredHeight * 3);
  tiff.Entry(284, kShort, 1, 1);  // chunky
  tiff.U32(0);  // no next IFD
  for (int i = 0; i < 3; ++i) tiff.U16(8);
  for (uint32_t y = 0; y < kStoredHeight; ++y) {
    for (uint32_t x = 0; x < kStoredWidth; ++x) {
      const Rgb colour = StoredColour(x, y);
      bytes.insert(bytes.end(), {static_cast<uint8_t>(colour.r), static_cast<uint8_t>(colour.g),
                                 static_cast<uint8_t>(colour.b)});
    }
  }
  return bytes;
}

// The stored picture in `container`'s format, through WIC's encoder. COM is
// initialised for the call, as the hostile files' table is made before any
// test runs; it ends after the objects below are released.
Bytes Encoded(const GUID& container) {
  struct Com {
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Com() {
      if (SUCCEEDED(initialised)) CoUninitialize();
    }
  } com;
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
      FAILED(factory->CreateEncoder(container, nullptr, &encoder)) ||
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

Bytes EncodedJpeg() { return Encoded(GUID_ContainerFormatJpeg); }

// A segment with `marker` and `data`, 65533 bytes at most.
Bytes AppSegment(uint8_t marker, const Bytes& data) {
  Bytes segment = {0xFF, marker, 0, 0};
  segment.insert(segment.end(), data.begin(), data.end());
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  return segment;
}

// An EXIF segment (APP1) whose IFD holds `entry` (12 bytes), or `body` as it
// is when given.
Bytes ExifSegment(const Bytes& ifdEntry, std::optional<Bytes> body = std::nullopt) {
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  tiff.insert(tiff.end(), ifdEntry.begin(), ifdEntry.end());
  Put32(tiff, 0);
  const Bytes& content = body ? *body : tiff;
  return AppSegment(0xE1, [&] {
    Bytes data = {'E', 'x', 'i', 'f', 0, 0};
    data.insert(data.end(), content.begin(), content.end());
    return data;
  }());
}

// An EXIF segment in `order` whose one IFD entry is the orientation tag.
Bytes OrderedExifSegment(ByteOrder order, uint16_t orientation) {
  Bytes body;
  TiffWriter tiff{order, body};
  tiff.Header(8);
  tiff.U16(1);
  tiff.Entry(kOrientationTag, kShort, 1, orientation);
  tiff.U32(0);
  return ExifSegment({}, body);
}

// APP2 segments of about `size` bytes in all, as ICC profiles are stored.
Bytes Padding(size_t size) {
  Bytes padding;
  while (padding.size() < size) {
    const Bytes segment = AppSegment(0xE2, Bytes(65000, 0x5A));
    padding.insert(padding.end(), segment.begin(), segment.end());
  }
  return padding;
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

// JpegHeaderOnly with more than a mebibyte of APP2 segments before its frame
// header, and fill bytes before each marker.
Bytes JpegHeaderAfterPadding(uint32_t width, uint32_t height) {
  const Bytes header = JpegHeaderOnly(width, height);
  Bytes bytes(header.begin(), header.begin() + 2);
  const Bytes padding = Padding(1200 * 1024);
  bytes.insert(bytes.end(), padding.begin(), padding.end());
  bytes.insert(bytes.end(), {0xFF, 0xFF});
  bytes.insert(bytes.end(), header.begin() + 2, header.end());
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

class Oriented : public ImageLoad, public testing::WithParamInterface<std::tuple<Orientation, ByteOrder>> {};

TEST_P(Oriented, TiffIsShownTurnedAsItsTagSays) {
  const auto [orientation, order] = GetParam();
  const std::optional<Image> image = Load(Write(L"oriented.tif", TiffFile(orientation.value, order)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, orientation, 0);
}

TEST_P(Oriented, JpegIsShownTurnedAsItsExifSays) {
  const auto [orientation, order] = GetParam();
  const Bytes jpeg = EncodedJpeg();
  ASSERT_FALSE(jpeg.empty());
  const Bytes exif = OrderedExifSegment(order, orientation.value);
  const std::optional<Image> image = Load(Write(L"oriented.jpg", WithSegment(jpeg, exif)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, orientation, kJpegTolerance);
}

INSTANTIATE_TEST_SUITE_P(Exif, Oriented,
                         testing::Combine(testing::ValuesIn(kOrientations),
                                          testing::Values(ByteOrder::kII, ByteOrder::kMM)));

// The EXIF segment found wherever it lies before the scan: after fill bytes,
// which JPEG allows before any marker, and after more than a mebibyte of other
// segments.
struct ExifPlace {
  const char* name;
  Bytes before;  // between the start of image and the EXIF segment
  Bytes fillBytes;  // right before the EXIF segment's marker
};

void PrintTo(const ExifPlace& place, std::ostream* out) { *out << place.name; }

std::vector<ExifPlace> ExifPlaces() {
  return {
      {"right_after_the_start", {}, {}},
      {"after_a_fill_byte", {}, {0xFF}},
      {"after_three_fill_bytes", {}, {0xFF, 0xFF, 0xFF}},
      {"after_a_comment_and_fill_bytes", AppSegment(0xFE, Bytes{'h', 'i'}), {0xFF, 0xFF}},
      {"after_1_2_MiB_of_app2", Padding(1200 * 1024), {}},
  };
}

class ExifPlaced : public ImageLoad, public testing::WithParamInterface<ExifPlace> {};

TEST_P(ExifPlaced, IsFound) {
  const Bytes jpeg = EncodedJpeg();
  ASSERT_FALSE(jpeg.empty());
  for (const Orientation& orientation : {kOrientations[5], kOrientations[7]}) {
    SCOPED_TRACE(orientation.value);
    Bytes segments = GetParam().before;
    segments.insert(segments.end(), GetParam().fillBytes.begin(), GetParam().fillBytes.end());
    const Bytes exif = OrderedExifSegment(ByteOrder::kMM, orientation.value);
    segments.insert(segments.end(), exif.begin(), exif.end());
    const std::optional<Image> image = Load(Write(L"placed.jpg", WithSegment(jpeg, segments)));
    ASSERT_TRUE(image);
    ExpectShownAs(*image, orientation, kJpegTolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifPlaced, testing::ValuesIn(ExifPlaces()),
                         [](const testing::TestParamInfo<ExifPlace>& info) { return info.param.name; });

// TransformOf against the flip-rotator's documented order: the rotation,
// clockwise, first, then the flip. Wine's rotator implements only the
// vertical flip, so this is where the other transforms are checked. The
// stored picture is a 3 x 2 grid of distinct values; the transform applied to
// it must show each stored corner where EXIF says.
struct Grid {
  uint32_t width, height;
  std::vector<int> cells;  // row by row
  int At(uint32_t x, uint32_t y) const { return cells[size_t{y} * width + x]; }
};

Grid RotatedClockwise(const Grid& grid) {
  Grid turned{grid.height, grid.width, std::vector<int>(grid.cells.size())};
  for (uint32_t y = 0; y < turned.height; ++y) {
    for (uint32_t x = 0; x < turned.width; ++x) turned.cells[size_t{y} * turned.width + x] = grid.At(y, grid.height - 1 - x);
  }
  return turned;
}

Grid Flipped(const Grid& grid, bool horizontally) {
  Grid flipped = grid;
  for (uint32_t y = 0; y < grid.height; ++y) {
    for (uint32_t x = 0; x < grid.width; ++x) {
      flipped.cells[size_t{y} * grid.width + x] =
          horizontally ? grid.At(grid.width - 1 - x, y) : grid.At(x, grid.height - 1 - y);
    }
  }
  return flipped;
}

Grid AsTheRotatorDoes(Grid grid, WICBitmapTransformOptions options) {
  const int quarterTurns = (options & 3) == WICBitmapTransformRotate90    ? 1
                           : (options & 3) == WICBitmapTransformRotate180 ? 2
                           : (options & 3) == WICBitmapTransformRotate270 ? 3
                                                                          : 0;
  for (int turn = 0; turn < quarterTurns; ++turn) grid = RotatedClockwise(grid);
  if (options & WICBitmapTransformFlipHorizontal) grid = Flipped(grid, true);
  if (options & WICBitmapTransformFlipVertical) grid = Flipped(grid, false);
  return grid;
}

class Transform : public testing::TestWithParam<Orientation> {};

TEST_P(Transform, ShowsTheStoredCornersWhereExifSays) {
  const Orientation& orientation = GetParam();
  const Grid stored{3, 2, {0, 1, 2, 3, 4, 5}};
  const auto storedCorner = [&](Corner corner) {
    const uint32_t x = corner == kTopRight || corner == kBottomRight ? stored.width - 1 : 0;
    const uint32_t y = corner == kBottomLeft || corner == kBottomRight ? stored.height - 1 : 0;
    return stored.At(x, y);
  };
  const Grid shown = AsTheRotatorDoes(stored, TransformOf(orientation.value));
  ASSERT_EQ(shown.width, orientation.sidesSwapped ? stored.height : stored.width);
  ASSERT_EQ(shown.height, orientation.sidesSwapped ? stored.width : stored.height);
  EXPECT_EQ(shown.At(0, 0), storedCorner(orientation.shownTopLeft)) << "top left";
  EXPECT_EQ(shown.At(shown.width - 1, 0), storedCorner(orientation.shownTopRight)) << "top right";
  EXPECT_EQ(shown.At(0, shown.height - 1), storedCorner(orientation.shownBottomLeft)) << "bottom left";
  EXPECT_EQ(shown.At(shown.width - 1, shown.height - 1), storedCorner(orientation.shownBottomRight))
      << "bottom right";
}

INSTANTIATE_TEST_SUITE_P(Exif, Transform, testing::ValuesIn(kOrientations));

TEST(TransformOfOthers, IsNone) {
  for (uint16_t value : {0, 9, 0xFFFF}) EXPECT_EQ(TransformOf(value), WICBitmapTransformRotate0) << value;
}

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

// The most memory the process has held so far. Under Wine the peak working
// set is the process's high-water mark of resident memory (VmHWM); its peak
// page file usage is not a peak at all.
SIZE_T PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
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
                                         TooLarge{L"far.jpg", JpegHeaderAfterPadding, 9000, 9000},
                                         TooLarge{L"far.jpg", JpegHeaderAfterPadding, 20000, 20000},
                                         TooLarge{L"far.jpg", JpegHeaderAfterPadding, 60000, 60000},
                                         TooLarge{L"large.gif", GifHeaderOnly, 100, 30000}));

// Hostile files: each is refused with exit code 2 and a message, or loads;
// none may crash the loader. The TIFFs' chains of IFDs are walked before
// Wine's decoder sees them, which crashes on a chain that loops or leaves the
// file.
struct TiffEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

// A 1 x 1 RGB TIFF: header, one IFD of 8 entries (119 bytes in all), the
// next IFD's offset `next`, then bits per sample and the pixel, which ends the
// file. Each of `changes` replaces the entry of its tag, or is added in tag
// order; the entries' own offsets follow.
Bytes OnePixelTiff(uint32_t next, ByteOrder order = ByteOrder::kII, std::vector<TiffEntry> changes = {},
                   uint32_t firstIfd = 8) {
  std::vector<TiffEntry> entries = {{256, kShort, 1, 1}, {257, kShort, 1, 1}, {258, kShort, 3, 0},
                                    {262, kShort, 1, 2}, {273, kLong, 1, 0},  {277, kShort, 1, 3},
                                    {278, kShort, 1, 1}, {279, kLong, 1, 3}};
  for (const TiffEntry& change : changes) {
    const auto at =
        std::find_if(entries.begin(), entries.end(), [&](const TiffEntry& e) { return e.tag >= change.tag; });
    if (at != entries.end() && at->tag == change.tag) {
      *at = change;
    } else {
      entries.insert(at, change);
    }
  }
  const uint32_t bitsPerSample = firstIfd + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
  for (TiffEntry& entry : entries) {
    const bool changed =
        std::any_of(changes.begin(), changes.end(), [&](const TiffEntry& c) { return c.tag == entry.tag; });
    if (!changed && entry.tag == 258) entry.value = bitsPerSample;
    if (!changed && entry.tag == 273) entry.value = bitsPerSample + 6;
  }
  Bytes bytes;
  TiffWriter tiff{order, bytes};
  tiff.Header(firstIfd);
  tiff.U16(static_cast<uint32_t>(entries.size()));
  for (const TiffEntry& entry : entries) tiff.Entry(entry.tag, entry.type, entry.count, entry.value);
  tiff.U32(next);
  for (int i = 0; i < 3; ++i) tiff.U16(8);
  bytes.insert(bytes.end(), {0xFF, 0, 0});
  return bytes;
}

// OnePixelTiff followed by a second IFD, the same entries, whose next IFD is
// `secondNext`.
Bytes TwoIfdTiff(uint32_t secondNext) {
  const uint32_t second = static_cast<uint32_t>(OnePixelTiff(0).size());
  Bytes bytes = OnePixelTiff(second);
  const Bytes first = OnePixelTiff(0);
  bytes.insert(bytes.end(), first.begin() + 8, first.begin() + 8 + 2 + 8 * 12);
  Put32(bytes, secondNext);
  return bytes;
}

Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colours, const Bytes& data,
          uint32_t dataOffset = 54) {
  Bytes bytes = {'B', 'M'};
  Put32(bytes, 54 + static_cast<uint32_t>(data.size()));
  Put32(bytes, 0);
  Put32(bytes, dataOffset);
  Put32(bytes, 40);
  Put32(bytes, static_cast<uint32_t>(width));
  Put32(bytes, static_cast<uint32_t>(height));
  Put16(bytes, 1);
  Put16(bytes, bits);
  Put32(bytes, compression);
  Put32(bytes, static_cast<uint32_t>(data.size()));
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put32(bytes, colours);
  Put32(bytes, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The LZW data of one pixel of index 0 with codes of 3 bits: the clear code,
// 0, the end code.
const Bytes kOnePixelLzw = {2, 2, 0x44, 0x01, 0};

// An image descriptor at (x, y), w x h, without a table of its own, and `lzw`.
Bytes GifImage(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const Bytes& lzw) {
  Bytes bytes = {','};
  for (uint16_t value : {x, y, w, h}) Put16(bytes, value);
  bytes.push_back(0);
  bytes.insert(bytes.end(), lzw.begin(), lzw.end());
  return bytes;
}

// A GIF of a `screen` x `screen` logical screen, with a global table of two
// colours unless `table` is false, then `blocks` and the trailer.
Bytes GifOf(uint16_t screen, bool table, const Bytes& blocks) {
  Bytes bytes = GifHeaderOnly(screen, screen);
  if (table) {
    bytes[10] = 0x80;  // a global colour table of two entries
    bytes.insert(bytes.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});
  }
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  bytes.push_back(';');
  return bytes;
}

// A GIF with a two-colour table and one image descriptor at (x, y), w x h,
// with `lzw` as its data.
Bytes Gif(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const Bytes& lzw) {
  return GifOf(1, true, GifImage(x, y, w, h, lzw));
}

// A JPEG's start of image, `before`, a baseline frame header of width x
// height, a scan header with no scan, and the end of image.
Bytes JpegFrameAfter(const Bytes& before, uint32_t width, uint32_t height) {
  const Bytes header = JpegHeaderOnly(width, height);
  Bytes bytes = {0xFF, 0xD8};
  bytes.insert(bytes.end(), before.begin(), before.end());
  bytes.insert(bytes.end(), header.begin() + 2, header.end());
  bytes.insert(bytes.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0, 0xFF, 0xD9});
  return bytes;
}

// FF 00 and two bytes that would be a segment's length, over a frame header
// of 20000 x 20000, which libjpeg finds: it skips FF 00 and searches on.
Bytes FrameHeaderInsideFf00() {
  const Bytes header = JpegHeaderOnly(20000, 20000);
  Bytes bytes = {0xFF, 0, 0, static_cast<uint8_t>(2 + header.size() - 10)};
  bytes.insert(bytes.end(), header.begin() + 10, header.end());
  return bytes;
}

// PngHeaderOnly(1, 1) and a tEXt chunk whose length says `length`, with
// `present` bytes after its type.
Bytes PngWithChunk(uint32_t length, size_t present) {
  Bytes bytes = PngHeaderOnly(1, 1);
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
  bytes.insert(bytes.end(), {'t', 'E', 'X', 't'});
  bytes.insert(bytes.end(), present, 'a');
  return bytes;
}

// An icon file of `images` (embedded PNGs, or bitmaps as icons store them),
// each entry saying 1 x 1 and 32 bits.
Bytes Ico(const std::vector<Bytes>& images) {
  Bytes bytes = {0, 0, 1, 0};
  Put16(bytes, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const Bytes& image : images) {
    bytes.insert(bytes.end(), {1, 1, 0, 0});
    Put16(bytes, 1);
    Put16(bytes, 32);
    Put32(bytes, static_cast<uint32_t>(image.size()));
    Put32(bytes, offset);
    offset += static_cast<uint32_t>(image.size());
  }
  for (const Bytes& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

// An icon's bitmap of 32 bits a pixel as icon files store it: a
// BITMAPINFOHEADER counting the mask's rows in its height, then one red pixel
// and a row of mask, whatever the header says.
Bytes IconBitmap(int32_t width, int32_t height, uint32_t compression = 0) {
  Bytes bytes;
  Put32(bytes, 40);
  Put32(bytes, static_cast<uint32_t>(width));
  Put32(bytes, static_cast<uint32_t>(height) * 2);
  Put16(bytes, 1);
  Put16(bytes, 32);
  Put32(bytes, compression);
  for (int i = 0; i < 5; ++i) Put32(bytes, 0);
  bytes.insert(bytes.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0, 0});
  return bytes;
}

// A DDS file of width x height: its header with the four-character code
// `fourCc`, or 32-bit BGRA where it is null, then `pixels` bytes.
Bytes Dds(uint32_t width, uint32_t height, const char* fourCc, size_t pixels) {
  Bytes bytes = {'D', 'D', 'S', ' '};
  Put32(bytes, 124);
  Put32(bytes, 0x1007);  // caps, height, width, pixel format
  Put32(bytes, height);
  Put32(bytes, width);
  for (int i = 0; i < 3 + 11; ++i) Put32(bytes, 0);  // pitch, depth, mipmaps, reserved
  Put32(bytes, 32);
  if (fourCc) {
    Put32(bytes, 0x4);
    bytes.insert(bytes.end(), fourCc, fourCc + 4);
    for (int i = 0; i < 5; ++i) Put32(bytes, 0);
  } else {
    Put32(bytes, 0x41);  // RGB with alpha
    Put32(bytes, 0);
    for (uint32_t value : {32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(bytes, value);
  }
  Put32(bytes, 0x1000);  // a texture
  for (int i = 0; i < 4; ++i) Put32(bytes, 0);
  bytes.insert(bytes.end(), pixels, 0x80);
  return bytes;
}

enum class Outcome { kLoads, kRefused };

struct HostileFile {
  const char* name;
  const wchar_t* file;
  Bytes bytes;
  Outcome outcome;
  const wchar_t* messagePart;  // of the refusal's message
};

void PrintTo(const HostileFile& file, std::ostream* out) { *out << file.name; }

constexpr const wchar_t* kDamagedTiff = L": a damaged TIFF, whose chain of image directories loops or leaves the file";
constexpr const wchar_t* kDamagedJpeg =
    L": a damaged JPEG, whose segments before the scan are not well formed, or hold no frame header";
constexpr const wchar_t* kStripsPastTheEnd = L": a damaged TIFF, whose strips lie past the end of the file";
constexpr const wchar_t* kPngChunkPastTheEnd = L": a damaged PNG, whose chunk runs past the end of the file";
constexpr const wchar_t* kUndecodable = L" as an image";
// A refusal for the size, whose message names the size alone.
constexpr const wchar_t* kTooLargeStart = L"the image is ";

std::vector<HostileFile> HostileFiles() {
  const Bytes onePixel = OnePixelTiff(0);
  const auto tiff = [](std::vector<TiffEntry> changes) { return OnePixelTiff(0, ByteOrder::kII, std::move(changes)); };
  const Bytes palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // two colours, for the RLE bitmaps
  const auto withPalette = [&](Bytes data) {
    data.insert(data.begin(), palette.begin(), palette.end());
    return data;
  };
  Bytes icoPastTheEnd = Ico({IconBitmap(1, 1)});
  icoPastTheEnd[18] = 0xF0;  // the entry's offset: 0xFFFFFFF0
  for (size_t i = 19; i < 22; ++i) icoPastTheEnd[i] = 0xFF;
  Bytes icoRunningPastTheEnd = Ico({IconBitmap(1, 1)});
  icoRunningPastTheEnd[14] += 1;  // the entry's bytes: one more than there are
  const Bytes ddsSound = Dds(4, 4, nullptr, 64);
  return {
      {"tiff_sound", L"h.tif", onePixel, Outcome::kLoads, nullptr},
      {"tiff_sound_big_endian", L"h.tif", OnePixelTiff(0, ByteOrder::kMM), Outcome::kLoads, nullptr},
      {"tiff_two_sound_ifds", L"h.tif", TwoIfdTiff(0), Outcome::kLoads, nullptr},
      {"tiff_next_ifd_itself", L"h.tif", OnePixelTiff(8), Outcome::kRefused, kDamagedTiff},
      {"tiff_next_ifd_itself_big_endian", L"h.tif", OnePixelTiff(8, ByteOrder::kMM), Outcome::kRefused, kDamagedTiff},
      {"tiff_next_ifd_past_the_end", L"h.tif", OnePixelTiff(0x7FFFFFFF), Outcome::kRefused, kDamagedTiff},
      {"tiff_next_ifd_just_past_the_end", L"h.tif", OnePixelTiff(static_cast<uint32_t>(onePixel.size())),
       Outcome::kRefused, kDamagedTiff},
      {"tiff_next_ifd_cut_short", L"h.tif", OnePixelTiff(static_cast<uint32_t>(onePixel.size()) - 4),
       Outcome::kRefused, kDamagedTiff},
      {"tiff_next_ifd_inside_an_entry", L"h.tif", OnePixelTiff(20), Outcome::kRefused, kDamagedTiff},
      {"tiff_two_ifds_in_a_loop", L"h.tif", TwoIfdTiff(8), Outcome::kRefused, kDamagedTiff},
      {"tiff_first_ifd_past_the_end", L"h.tif", OnePixelTiff(0, ByteOrder::kII, {}, 0x10000), Outcome::kRefused,
       kDamagedTiff},
      {"tiff_first_ifd_at_0", L"h.tif", OnePixelTiff(0, ByteOrder::kII, {}, 0), Outcome::kRefused, kDamagedTiff},
      {"tiff_entries_cut_short", L"h.tif", Bytes(onePixel.begin(), onePixel.begin() + 60), Outcome::kRefused,
       kDamagedTiff},
      // The strip is the file's last 3 bytes.
      {"tiff_strip_past_the_end", L"h.tif", tiff({{273, kLong, 1, 0x100000}}), Outcome::kRefused, kStripsPastTheEnd},
      {"tiff_strip_one_byte_past_the_end", L"h.tif", tiff({{279, kLong, 1, 4}}), Outcome::kRefused, kStripsPastTheEnd},
      {"tiff_strip_count_huge", L"h.tif", tiff({{279, kLong, 1, 0x7FFFFFFF}}), Outcome::kRefused, kStripsPastTheEnd},
      {"tiff_strip_wrapping_32_bits", L"h.tif", tiff({{279, kLong, 1, 0xFFFFFFF0}}), Outcome::kRefused,
       kStripsPastTheEnd},
      {"tiff_tiles_past_the_end", L"h.tif", tiff({{324, kLong, 1, 0x100000}, {325, kLong, 1, 3}}), Outcome::kRefused,
       L": a damaged TIFF, whose tiles lie past the end of the file"},
      {"tiff_strip_offsets_and_counts_differ", L"h.tif", tiff({{273, kShort, 2, 116 | 116 << 16}}),
       Outcome::kRefused, L": a damaged TIFF, whose strips' offsets and byte counts differ in number"},
      {"tiff_strip_offsets_rational", L"h.tif", tiff({{273, 5, 1, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose strips' offsets or byte counts are not whole numbers"},
      {"tiff_strip_offsets_huge_count", L"h.tif", tiff({{273, kLong, 0x40000000, 116}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 273 lie past the end of the file"},
      {"tiff_strip_offsets_1000_longs", L"h.tif", tiff({{273, kLong, 1000, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 273 lie past the end of the file"},
      {"tiff_strip_byte_counts_262145_values", L"h.tif", tiff({{279, kLong, 262145, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 279 lie past the end of the file"},
      {"tiff_bits_per_sample_past_the_end", L"h.tif", tiff({{258, kShort, 3, 0x10000}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 258 lie past the end of the file"},
      {"tiff_colour_map_count_huge", L"h.tif", tiff({{320, kShort, 0x10000000, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 320 lie past the end of the file"},
      {"tiff_icc_profile_far", L"h.tif", tiff({{34675, 7, 100, 0xFFFFFF00}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 34675 lie past the end of the file"},
      {"tiff_xmp_count_huge", L"h.tif", tiff({{700, 1, 0xFFFFFFFF, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 700 lie past the end of the file"},
      {"tiff_ascii_count_huge", L"h.tif", tiff({{305, 2, 0x7FFFFFFF, 8}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 305 lie past the end of the file"},
      {"tiff_ascii_wrapping_32_bits", L"h.tif", tiff({{305, 2, 0x20, 0xFFFFFFF0}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 305 lie past the end of the file"},
      // With a ninth entry the file is 131 bytes long.
      {"tiff_ascii_ending_at_the_end", L"h.tif", tiff({{305, 2, 9, 122}}), Outcome::kLoads, nullptr},
      {"tiff_ascii_one_byte_past_the_end", L"h.tif", tiff({{305, 2, 10, 122}}), Outcome::kRefused,
       L": a damaged TIFF, whose values of tag 305 lie past the end of the file"},
      // A type TIFF does not define is skipped, by Wine's readers too; so is
      // the EXIF IFD, which they do not follow.
      {"tiff_unknown_type_huge_count", L"h.tif", tiff({{305, 99, 0xFFFFFFFF, 0xFFFFFFF0}}), Outcome::kLoads, nullptr},
      {"tiff_exif_ifd_past_the_end", L"h.tif", tiff({{34665, kLong, 1, 0x7FFFFFF0}}), Outcome::kLoads, nullptr},
      {"tiff_samples_per_pixel_huge", L"h.tif", tiff({{277, kShort, 1, 60000}}), Outcome::kRefused, kUndecodable},
      {"tiff_width_0", L"h.tif", tiff({{256, kShort, 1, 0}}), Outcome::kRefused, kUndecodable},
      {"bmp_height_huge", L"h.bmp", Bmp(1, -2147483647, 24, 0, 0, {0, 0, 0xFF, 0}), Outcome::kRefused,
       L"Direct3D 10 textures have at most 8192 a side"},
      {"bmp_width_negative", L"h.bmp", Bmp(-16, 16, 24, 0, 0, Bytes(16 * 16 * 3, 0)), Outcome::kRefused,
       L"the image is -16x16 pixels: a side cannot be negative"},
      {"bmp_palette_huge", L"h.bmp", Bmp(1, 1, 8, 0, 0x7FFFFFFF, {0, 0, 0, 0}), Outcome::kRefused, kUndecodable},
      {"bmp_pixels_cut_short", L"h.bmp", Bmp(100, 100, 24, 0, 0, Bytes(10, 0)), Outcome::kRefused, kUndecodable},
      {"bmp_pixels_past_the_end", L"h.bmp", Bmp(1, 1, 24, 0, 0, {0, 0, 0xFF, 0}, 0x7FFFFFF0), Outcome::kRefused,
       kUndecodable},
      {"bmp_rle8_run_past_the_image", L"h.bmp", Bmp(4, 4, 8, 1, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0xFF, 0xFF, 0, 0,
                                                                     0, 1}),
       Outcome::kLoads, nullptr},
      {"bmp_rle8_stored_top_row_first", L"h.bmp", Bmp(4, -4, 8, 1, 2, withPalette({4, 1, 0, 1}), 62),
       Outcome::kRefused, L": a damaged RLE bitmap, stored top row first, which RLE bitmaps may not be"},
      {"bmp_rle4_negative_width", L"h.bmp", Bmp(-4, 4, 4, 2, 2, withPalette({4, 1, 0, 1}), 62), Outcome::kRefused,
       L": a damaged RLE bitmap, whose width is negative"},
      {"bmp_rle8_of_24_bits", L"h.bmp", Bmp(4, 4, 24, 1, 0, {4, 1, 0, 1}), Outcome::kRefused,
       L": a damaged RLE bitmap, whose pixels are not of the bits RLE8 or RLE4 has"},
      {"bmp_rle8_palette_past_the_end", L"h.bmp", Bmp(4, 4, 8, 1, 200, {4, 1, 0, 1}), Outcome::kRefused,
       L": a damaged RLE bitmap, whose palette runs past the end of the file"},
      {"bmp_rle8_pixels_past_the_end", L"h.bmp", Bmp(4, 4, 8, 1, 2, withPalette({4, 1, 0, 1}), 0x7FFFFFF0),
       Outcome::kRefused, L": a damaged RLE bitmap, whose pixels lie past the end of the file"},
      {"bmp_rle8_20000_wide", L"h.bmp", Bmp(20000, 1, 8, 1, 2, withPalette({4, 1, 0, 1}), 62), Outcome::kRefused,
       L"the image is 20000x1 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"gif_one_pixel", L"h.gif", Gif(0, 0, 1, 1, kOnePixelLzw), Outcome::kLoads, nullptr},
      {"gif_image_outside_the_screen", L"h.gif", Gif(60000, 60000, 100, 100, kOnePixelLzw), Outcome::kRefused,
       kUndecodable},
      {"gif_lzw_code_size_15", L"h.gif", Gif(0, 0, 1, 1, {15, 2, 0x44, 1, 0}), Outcome::kRefused, kUndecodable},
      {"gif_cut_short", L"h.gif", Gif(0, 0, 8, 8, {2, 0xFF, 0x44}), Outcome::kRefused,
       L": a damaged GIF, whose first image runs past the end of the file"},
      {"gif_without_colour_table", L"h.gif", GifOf(1, false, GifImage(0, 0, 1, 1, kOnePixelLzw)), Outcome::kRefused,
       L": a GIF without a colour table, neither a global one nor its first image's own"},
      {"gif_first_image_20000_in_a_1x1_screen", L"h.gif", Gif(0, 0, 20000, 20000, kOnePixelLzw), Outcome::kRefused,
       L"the image is 20000x20000 pixels; Direct3D 10 textures have at most 8192 a side"},
      // Wine's decoder would decode the second image too, and fail on it.
      {"gif_second_image_8192_cut_short", L"h.gif",
       [] {
         Bytes images = GifImage(0, 0, 1, 1, kOnePixelLzw);
         const Bytes second = GifImage(0, 0, 8192, 8192, {8, 0xFF, 0x44});
         images.insert(images.end(), second.begin(), second.end());
         return GifOf(1, true, images);
       }(),
       Outcome::kLoads, nullptr},
      {"gif_extension_past_the_end", L"h.gif", GifOf(1, true, {0x21, 0xFE, 80, 'a', 'b'}), Outcome::kRefused,
       L": a damaged GIF, whose extension runs past the end of the file"},
      {"png_header_only", L"h.png", PngHeaderOnly(100, 100), Outcome::kRefused, kUndecodable},
      {"png_sound", L"h.png", Encoded(GUID_ContainerFormatPng), Outcome::kLoads, nullptr},
      {"png_text_length_0x7ffffff0", L"h.png", PngWithChunk(0x7FFFFFF0, 3), Outcome::kRefused, kPngChunkPastTheEnd},
      {"png_length_above_2_31", L"h.png", PngWithChunk(0x80000000, 16), Outcome::kRefused, kPngChunkPastTheEnd},
      // Data and CRC: 5 + 4 bytes.
      {"png_chunk_ending_at_the_end", L"h.png", PngWithChunk(5, 9), Outcome::kRefused, kUndecodable},
      {"png_chunk_one_byte_past_the_end", L"h.png", PngWithChunk(5, 8), Outcome::kRefused, kPngChunkPastTheEnd},
      {"jpeg_frame_without_scan", L"h.jpg", JpegHeaderOnly(16, 16), Outcome::kRefused, kDamagedJpeg},
      {"jpeg_frame_length_2", L"h.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 0xFF, 0xD9}, Outcome::kRefused, kDamagedJpeg},
      {"jpeg_segment_past_the_end", L"h.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0},
       Outcome::kRefused, kDamagedJpeg},
      {"jpeg_frame_header_after_a_zero_byte", L"h.jpg", JpegFrameAfter({0}, 65500, 21858), Outcome::kRefused,
       kDamagedJpeg},
      {"jpeg_frame_header_behind_ff00", L"h.jpg", JpegFrameAfter({0xFF, 0}, 20000, 20000), Outcome::kRefused,
       kDamagedJpeg},
      {"jpeg_frame_header_inside_ff00_before_a_small_one", L"h.jpg", JpegFrameAfter(FrameHeaderInsideFf00(), 16, 16),
       Outcome::kRefused, kDamagedJpeg},
      {"jpeg_app0_length_0", L"h.jpg", JpegFrameAfter({0xFF, 0xE0, 0, 0}, 20000, 20000), Outcome::kRefused,
       kDamagedJpeg},
      {"jpeg_comment_length_1", L"h.jpg", JpegFrameAfter({0xFF, 0xFE, 0, 1}, 20000, 20000), Outcome::kRefused,
       kDamagedJpeg},
      {"jpeg_scan_before_the_frame_header", L"h.jpg", JpegFrameAfter({0xFF, 0xDA, 0, 2}, 16, 16), Outcome::kRefused,
       kDamagedJpeg},
      {"jpeg_end_of_image_before_the_frame_header", L"h.jpg", JpegFrameAfter({0xFF, 0xD9}, 16, 16),
       Outcome::kRefused, kDamagedJpeg},
      {"ico_of_65535_images", L"h.ico", {0, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       Outcome::kRefused, L": a damaged ICO, whose directory runs past the end of the file"},
      {"ico_sound_bitmap", L"h.ico", Ico({IconBitmap(1, 1)}), Outcome::kLoads, nullptr},
      {"ico_sound_png", L"h.ico", Ico({Encoded(GUID_ContainerFormatPng)}), Outcome::kLoads, nullptr},
      {"ico_image_past_the_end", L"h.ico", icoPastTheEnd, Outcome::kRefused,
       L": a damaged ICO, whose image 1 lies past the end of the file"},
      {"ico_image_running_one_byte_past_the_end", L"h.ico", icoRunningPastTheEnd, Outcome::kRefused,
       L": a damaged ICO, whose image 1 lies past the end of the file"},
      {"ico_embedded_png_16000", L"h.ico", Ico({PngHeaderOnly(16000, 16000)}), Outcome::kRefused,
       L"the image is 16000x16000 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"ico_second_image_png_20000", L"h.ico", Ico({IconBitmap(1, 1), PngHeaderOnly(20000, 16)}), Outcome::kRefused,
       L"the image is 20000x16 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"ico_embedded_png_chunk_past_its_end", L"h.ico", Ico({PngWithChunk(0x7FFFFFF0, 3)}), Outcome::kRefused,
       L": a damaged ICO, whose image 1 is a damaged PNG, whose chunk runs past the end of the file"},
      {"ico_bitmap_20000_wide", L"h.ico", Ico({IconBitmap(20000, 1)}), Outcome::kRefused,
       L"the image is 20000x1 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"ico_rle_bitmap", L"h.ico", Ico({IconBitmap(1, 1, 1)}), Outcome::kRefused,
       L": a damaged ICO, whose image 1 is an RLE bitmap, which an icon's may not be"},
      {"dds_sound", L"h.dds", ddsSound, Outcome::kLoads, nullptr},
      {"dds_sound_dxt1", L"h.dds", Dds(64, 64, "DXT1", 2048), Outcome::kLoads, nullptr},
      {"dds_65535_square", L"h.dds", Dds(65535, 65535, "DXT1", 100), Outcome::kRefused,
       L"the image is 65535x65535 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"dds_height_bit_flipped", L"h.dds", Dds(16, 16 | 0x10000, nullptr, 1024), Outcome::kRefused,
       L"the image is 16x65552 pixels; Direct3D 10 textures have at most 8192 a side"},
      {"dds_dxt1_pixels_one_byte_short", L"h.dds", Dds(64, 64, "DXT1", 2047), Outcome::kRefused,
       L": a damaged DDS, whose first image's pixels run past the end of the file"},
      {"dds_header_cut_short", L"h.dds", Bytes(ddsSound.begin(), ddsSound.begin() + 100), Outcome::kRefused,
       L": a damaged DDS, whose header is cut short"},
  };
}

class Hostile : public ImageLoad, public testing::WithParamInterface<HostileFile> {};

TEST_P(Hostile, IsRefusedOrLoadsWithoutACrash) {
  const HostileFile& hostile = GetParam();
  const std::wstring path = Write(hostile.file, hostile.bytes);
  const SIZE_T peakBefore = PeakMemory();
  const std::optional<Failure> failure = LoadFailure(path);
  // A small file, and what it is refused for or decoded to, costs little.
  EXPECT_LT(PeakMemory() - peakBefore, SIZE_T{16} << 20);
  if (hostile.outcome == Outcome::kLoads) {
    EXPECT_FALSE(failure) << Narrow(failure->message);
    return;
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kExitBadImage);
  EXPECT_NE(failure->message.find(hostile.messagePart), std::wstring::npos) << Narrow(failure->message);
  if (std::wstring(hostile.messagePart).find(kTooLargeStart) == 0) {
    EXPECT_EQ(failure->message.find(kTooLargeStart), 0u) << Narrow(failure->message);
  } else if (std::wstring(hostile.messagePart) != L"Direct3D 10 textures have at most 8192 a side") {
    EXPECT_EQ(failure->message.find(L"cannot decode " + path), 0u) << Narrow(failure->message);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, testing::ValuesIn(HostileFiles()),
                         [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

// RLE bitmaps, decoded by the viewer itself: every pixel the data does not
// set is the palette's first colour, runs and deltas past a row's end are
// clipped, and the same file gives the same pixels every time. Wine's decoder
// left such pixels as whatever its buffer held.
struct RleCase {
  const char* name;
  uint16_t bits;  // 8 (RLE8) or 4 (RLE4)
  uint32_t width, height;
  Bytes data;  // bottom row first, as stored
  std::vector<const char*> shown;  // top row first, each pixel its palette index, 0 to 9
};

void PrintTo(const RleCase& rle, std::ostream* out) { *out << rle.name; }

// Sixteen colours, none black, all different.
Rgb RlePaletteColour(int index) { return {10 + index * 15, 250 - index * 13, 3 + index * 7}; }

// An RLE8 or RLE4 bitmap of sixteen colours and `data`.
Bytes RleBmp(uint32_t width, uint32_t height, uint16_t bits, const Bytes& data) {
  Bytes palette;
  for (int i = 0; i < 16; ++i) {
    const Rgb colour = RlePaletteColour(i);
    palette.insert(palette.end(), {static_cast<uint8_t>(colour.b), static_cast<uint8_t>(colour.g),
                                   static_cast<uint8_t>(colour.r), 0});
  }
  palette.insert(palette.end(), data.begin(), data.end());
  return Bmp(static_cast<int32_t>(width), static_cast<int32_t>(height), bits, bits == 8 ? 1 : 2, 16, palette,
             54 + 16 * 4);
}

std::vector<RleCase> RleCases() {
  Bytes endOfLinesOnly;
  for (int row = 0; row < 16; ++row) endOfLinesOnly.insert(endOfLinesOnly.end(), {0, 0});
  return {
      {"end_of_line_codes_only", 8, 16, 16, endOfLinesOnly, std::vector<const char*>(16, "0000000000000000")},
      {"run_past_the_row", 8, 4, 3, {10, 1, 0, 0, 2, 2, 0, 1}, {"0000", "2200", "1111"}},
      {"delta_past_the_end", 8, 4, 3, {2, 1, 0, 2, 200, 200, 4, 3, 0, 1}, {"0000", "0000", "1100"}},
      {"delta_past_the_row", 8, 4, 3, {0, 2, 3, 0, 3, 5, 0, 0, 1, 6, 0, 1}, {"0000", "6000", "0005"}},
      {"rle4_delta", 4, 4, 3, {0, 2, 1, 1, 3, 0x12, 0, 1}, {"0000", "0121", "0000"}},
      {"rle4_absolute_run_past_the_end", 4, 4, 3, {0, 8, 0x12}, {"0000", "0000", "1200"}},
      {"rle4_absolute_run_past_the_row", 4, 4, 3, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}, {"0000", "0000", "1234"}},
      {"rle8_absolute_then_runs", 8, 4, 3, {0, 3, 1, 2, 3, 0, 0, 0, 4, 5, 0, 0, 0, 4, 6, 7, 8, 9, 0, 1},
       {"6789", "5555", "1230"}},
      {"rle4_run_alternates_nibbles", 4, 5, 1, {5, 0x93, 0, 1}, {"93939"}},
      {"after_the_end_of_bitmap_nothing", 8, 4, 2, {2, 7, 0, 1, 4, 8}, {"0000", "7700"}},
  };
}

class RlePicture : public ImageLoad, public testing::WithParamInterface<RleCase> {};

TEST_P(RlePicture, SetsOnlyWhatTheDataSets) {
  const RleCase& rle = GetParam();
  const std::wstring path = Write(L"rle.bmp", RleBmp(rle.width, rle.height, rle.bits, rle.data));
  const std::optional<Image> image = Load(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, rle.width);
  ASSERT_EQ(image->height, rle.height);
  for (uint32_t y = 0; y < rle.height; ++y) {
    for (uint32_t x = 0; x < rle.width; ++x) {
      EXPECT_TRUE(ColourNear(*image, x, y, RlePaletteColour(rle.shown[y][x] - '0'), 0));
    }
  }
  const std::optional<Image> again = Load(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->rgba, image->rgba);
}

INSTANTIATE_TEST_SUITE_P(Bmp, RlePicture, testing::ValuesIn(RleCases()),
                         [](const testing::TestParamInfo<RleCase>& info) { return info.param.name; });

// The bounds of an EXIF segment's IFD: its entries are read only as far as
// the segment's TIFF structure goes, never from the segment after it, which
// here holds an orientation of 6 where the bytes past the end would be read.
struct ExifBoundary {
  const char* name;
  Bytes tiff;   // the EXIF segment's TIFF structure
  Bytes after;  // the segments after it
  uint16_t shown;
};

void PrintTo(const ExifBoundary& boundary, std::ostream* out) { *out << boundary.name; }

std::vector<ExifBoundary> ExifBoundaries() {
  Bytes oneEntry = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  PutEntry(oneEntry, kOrientationTag, kShort, 1, 6);
  // After a count read from the structure's last byte and the next
  // segment's first (FF), the second entry lies at byte 9 of that segment's
  // data; the mebibyte after holds all 0xFF01 entries.
  Bytes orientationAfterTheEnd(9, 0);
  PutEntry(orientationAfterTheEnd, kOrientationTag, kShort, 1, 6);
  orientationAfterTheEnd = AppSegment(0xE2, orientationAfterTheEnd);
  const Bytes padding = Padding(1024 * 1024);
  orientationAfterTheEnd.insert(orientationAfterTheEnd.end(), padding.begin(), padding.end());
  return {
      {"entry_ending_at_the_end", oneEntry, {}, 6},
      {"entry_one_byte_past_the_end", Bytes(oneEntry.begin(), oneEntry.end() - 1), {}, 1},
      {"count_at_the_last_byte", {'I', 'I', 42, 0, 9, 0, 0, 0, 0, 1}, orientationAfterTheEnd, 1},
  };
}

class ExifIfdBoundary : public ImageLoad, public testing::WithParamInterface<ExifBoundary> {};

TEST_P(ExifIfdBoundary, HoldsTheSegmentsEnd) {
  const ExifBoundary& boundary = GetParam();
  const Bytes jpeg = EncodedJpeg();
  ASSERT_FALSE(jpeg.empty());
  Bytes segments = ExifSegment({}, boundary.tiff);
  segments.insert(segments.end(), boundary.after.begin(), boundary.after.end());
  const std::optional<Image> image = Load(Write(L"boundary.jpg", WithSegment(jpeg, segments)));
  ASSERT_TRUE(image);
  ExpectShownAs(*image, kOrientations[boundary.shown - 1], kJpegTolerance);
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifIfdBoundary, testing::ValuesIn(ExifBoundaries()),
                         [](const testing::TestParamInfo<ExifBoundary>& info) { return info.param.name; });

// A decoder or any other call that runs out of memory ends the run as out of
// memory (exit code 8), not as the failure of what it was doing.
TEST(OutOfMemory, IsItsOwnEnd) {
  const struct {
    HRESULT result;
    ExitCode code;
  } cases[] = {{E_OUTOFMEMORY, kExitOutOfMemory},
               {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), kExitOutOfMemory},
               {E_FAIL, kExitBadImage}};
  for (const auto& c : cases) {
    for (bool file : {false, true}) {
      try {
        file ? ThrowIfFileFailed(c.result, kExitBadImage, L"cannot decode a.png")
             : ThrowIfFailed(c.result, kExitBadImage, L"cannot decode a.png");
        ADD_FAILURE() << "no failure for " << std::hex << c.result;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, c.code) << std::hex << c.result;
        EXPECT_EQ(failure.message.find(L"out of memory") != std::wstring::npos, c.code == kExitOutOfMemory)
            << Narrow(failure.message);
      }
    }
  }
}

// LZW data of `indices` (0 or 1) with codes of 3 bits: a clear code before
// every two, so that the code size never grows, then the end code.
Bytes GifLzw(const std::vector<int>& indices) {
  std::vector<int> codes;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(indices[i]);
  }
  codes.push_back(5);
  Bytes packed;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) packed.push_back(static_cast<uint8_t>(bits));
  }
  if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
  Bytes lzw = {2, static_cast<uint8_t>(packed.size())};
  lzw.insert(lzw.end(), packed.begin(), packed.end());
  lzw.push_back(0);
  return lzw;
}

// Of a GIF only its first image is decoded, with what comes before it: here
// a graphic control extension that makes index 0 transparent. The second
// image holds the same pixels the other way round.
TEST_F(ImageLoad, GifShowsItsFirstImage) {
  Bytes blocks = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};  // transparent index 0
  const Bytes first = GifImage(0, 0, 3, 1, GifLzw({0, 1, 1}));
  const Bytes second = GifImage(0, 0, 3, 1, GifLzw({1, 0, 0}));
  blocks.insert(blocks.end(), first.begin(), first.end());
  blocks.insert(blocks.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
  blocks.insert(blocks.end(), second.begin(), second.end());
  const std::optional<Image> image = Load(Write(L"two.gif", GifOf(3, true, blocks)));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 3u);
  ASSERT_EQ(image->height, 1u);
  EXPECT_EQ(image->rgba[3], 0) << "index 0, transparent";
  EXPECT_TRUE(ColourNear(*image, 1, 0, {255, 255, 255}, 0));
  EXPECT_TRUE(ColourNear(*image, 2, 0, {255, 255, 255}, 0));
}

TEST_F(ImageLoad, FolderIsNamedAsOne) {
  const std::optional<Failure> failure = LoadFailure(folder_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kExitBadImage);
  EXPECT_EQ(failure->message, L"image " + folder_ + L" is a folder");
}

}  // namespace
}  // namespace vistrel_view
