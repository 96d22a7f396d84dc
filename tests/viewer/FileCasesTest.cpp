// The viewer's file handling on the folders file-cases.sh prepares (named by
// VISTREL_FILE_CASES, in Wine's form): --out written onto a full disk in every
// format, into a folder it may not write, over a file and over a link; and
// which paths name the same file. Run by file-cases.sh only, as root without
// the right to override file permissions, so that they count.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ImageReading.h"
#include "ImageWriting.h"
#include "Reporting.h"

namespace vistrel_view {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Windows' own UTF-16 copy: getenv's, in the ANSI code page, does not bring a
// path's letters beyond ASCII back whole.
std::wstring CasesFolder() {
  const wchar_t* folder = _wgetenv(L"VISTREL_FILE_CASES");
  return folder ? folder : L"";
}

std::optional<Bytes> Contents(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  Bytes bytes(1 << 20);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

std::set<std::wstring> Listing(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// A small frame to write: a gradient, so that no format makes it tiny.
Image Frame() {
  Image image;
  image.width = 64;
  image.height = 64;
  for (uint32_t i = 0; i < image.width * image.height; ++i) {
    image.rgba.insert(image.rgba.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i / 64 * 3),
                                         static_cast<uint8_t>(i * 13 / 5), 255});
  }
  return image;
}

// The failure SaveImageFile throws, if any.
std::optional<Failure> SaveFailure(const std::wstring& path, ImageFormat format) {
  try {
    SaveImageFile(path, format, Frame());
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

class FileCases : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = CasesFolder();
    ASSERT_FALSE(folder_.empty()) << "VISTREL_FILE_CASES names no folder (file-cases.sh runs this)";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // Writing to `file` in `folder` fails with `reason`, and leaves the folder
  // exactly as it was: the file that was there byte for byte, nothing new.
  void ExpectRefusedWithNothingChanged(const std::wstring& folder, const std::wstring& file, ImageFormat format,
                                       const std::wstring& reason) {
    const std::wstring path = folder + L"\\" + file;
    const std::set<std::wstring> before = Listing(folder);
    const std::optional<Bytes> old = Contents(path);
    const std::optional<Failure> failure = SaveFailure(path, format);
    ASSERT_TRUE(failure) << "wrote " << Narrow(path);
    EXPECT_EQ(failure->code, kExitWriteFailed);
    EXPECT_EQ(Narrow(failure->message), Narrow(L"cannot write " + path + L": " + reason));
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Listing(folder), before);
  }

  std::wstring folder_;
};

struct Format {
  const wchar_t* file;
  ImageFormat format;
};

void PrintTo(const Format& format, std::ostream* out) { *out << Narrow(format.file); }

class FullDisk : public FileCases, public testing::WithParamInterface<Format> {};

// The file on the full disk is there first (file-cases.sh put it there).
TEST_P(FullDisk, KeepsTheFileThatWasThere) {
  ASSERT_TRUE(Contents(folder_ + L"\\full\\" + GetParam().file)) << "no file to replace";
  ExpectRefusedWithNothingChanged(folder_ + L"\\full", GetParam().file, GetParam().format, L"the disk is full");
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDisk,
                         testing::Values(Format{L"existing.png", ImageFormat::kPng},
                                         Format{L"existing.jpg", ImageFormat::kJpeg},
                                         Format{L"existing.bmp", ImageFormat::kBmp},
                                         Format{L"existing.tiff", ImageFormat::kTiff}),
                         [](const testing::TestParamInfo<Format>& info) {
                           std::string name = Narrow(info.param.file);
                           return name.substr(name.find('.') + 1);
                         });

TEST_F(FileCases, LeavesNoNewFileOnAFullDisk) {
  ExpectRefusedWithNothingChanged(folder_ + L"\\full", L"new.png", ImageFormat::kPng, L"the disk is full");
}

TEST_F(FileCases, NamesADeniedFolder) {
  ExpectRefusedWithNothingChanged(folder_ + L"\\read-only", L"frame.png", ImageFormat::kPng, L"access denied");
}

TEST_F(FileCases, NamesAFolderGivenAsTheFile) {
  ExpectRefusedWithNothingChanged(folder_, L"folder.png", ImageFormat::kPng, L"it is a folder");
}

// A written file takes the old one's place whole, and nothing else is left.
TEST_F(FileCases, ReplacesTheFileThatWasThere) {
  const std::wstring folder = folder_ + L"\\replace";
  const std::wstring path = folder + L"\\existing.bmp";
  const std::set<std::wstring> before = Listing(folder);
  ASSERT_TRUE(Contents(path));
  ASSERT_FALSE(SaveFailure(path, ImageFormat::kBmp));
  const Image written = LoadImageFile(path);
  EXPECT_TRUE(written.width == 64 && written.height == 64);
  EXPECT_EQ(Listing(folder), before);
}

// The replaced file's attributes stay what they were, as ReplaceFileW keeps
// them; those Wine keeps for a Linux file are hidden and archive.
TEST_F(FileCases, KeepsTheAttributesOfTheFileItReplaces) {
  const std::wstring path = folder_ + L"\\replace\\hidden.png";
  ASSERT_FALSE(SaveFailure(path, ImageFormat::kPng));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN})
      << "this file system keeps no hidden attribute";
  ASSERT_FALSE(SaveFailure(path, ImageFormat::kBmp));
  EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(LoadImageFile(path).width, 64u);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

// A read-only file is refused, as Windows' own tools refuse it, in every
// format.
TEST_F(FileCases, RefusesAReadOnlyFile) {
  const std::wstring folder = folder_ + L"\\replace";
  const std::wstring path = folder + L"\\read-only.png";
  ASSERT_FALSE(SaveFailure(path, ImageFormat::kPng));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  for (ImageFormat format : {ImageFormat::kPng, ImageFormat::kJpeg, ImageFormat::kBmp, ImageFormat::kTiff}) {
    ExpectRefusedWithNothingChanged(folder, L"read-only.png", format, L"it is read-only");
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

// A folder that is not there is named as such, as the path was given.
TEST_F(FileCases, NamesAMissingFolder) {
  const std::wstring folder = folder_ + L"\\no-such-folder";
  const std::optional<Failure> failure = SaveFailure(folder + L"\\frame.png", ImageFormat::kPng);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, kExitWriteFailed);
  EXPECT_EQ(Narrow(failure->message),
            Narrow(L"cannot write " + folder + L"\\frame.png: the folder " + folder + L" does not exist"));
}

// --out naming a link replaces the link; the file it led to is left alone.
TEST_F(FileCases, ReplacesALinkNotTheFileItLeadsTo) {
  const std::wstring folder = folder_ + L"\\replace";
  const std::optional<Bytes> target = Contents(folder + L"\\target.dat");
  ASSERT_TRUE(target);
  ASSERT_FALSE(SaveFailure(folder + L"\\link.png", ImageFormat::kPng));
  EXPECT_EQ(Contents(folder + L"\\target.dat"), target);
  EXPECT_EQ(LoadImageFile(folder + L"\\link.png").width, 64u);
}

struct PathPair {
  const wchar_t* first;
  const wchar_t* second;
  bool same;
};

void PrintTo(const PathPair& pair, std::ostream* out) { *out << Narrow(pair.first) << " | " << Narrow(pair.second); }

class SameFile : public FileCases, public testing::WithParamInterface<PathPair> {};

TEST_P(SameFile, IsToldByTheFileItself) {
  const std::wstring same = folder_ + L"\\same\\";
  EXPECT_EQ(IsSameFile(same + GetParam().first, same + GetParam().second), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Paths, SameFile,
                         testing::Values(PathPair{L"picture.png", L"picture.png", true},
                                         PathPair{L"picture.png", L"sub\\..\\picture.png", true},
                                         PathPair{L"picture.png", L"sub/.//../picture.png", true},
                                         PathPair{L"picture.png", L"link.png", true},
                                         PathPair{L"link.png", L"picture.png", true},
                                         PathPair{L"picture.png", L"hard-link.png", true},
                                         PathPair{L"picture.png", L"copy.png", false},
                                         PathPair{L"picture.png", L"missing.png", false},
                                         PathPair{L"missing.png", L"missing.png", false}));

}  // namespace
}  // namespace vistrel_view
