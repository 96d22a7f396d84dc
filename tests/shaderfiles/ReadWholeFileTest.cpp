// ReadWholeFile on real files: the exact bytes, or false with the caller's
// vector untouched; read sharing only; never a handle left open.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TempDirectory.h"
#include "FileOperations.h"
#include "LibraryTypes.h"

namespace vistrel_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs ReadWholeFile against files in a fresh TempDirectory, in three parameterized groups:
// contents that must come back unchanged, paths that cannot be read, and files that another handle
// holds open. The vector starts with these four bytes in each group, which shows whether a call
// replaced its contents or left them alone. Where the path exists, the test ends by opening it
// exclusively, which a handle leaked by the read would prevent.
const Bytes kMarker = {0xDE, 0xAD, 0xBE, 0xEF};

// Plain i * 7 would repeat every 256 bytes; i / 251 breaks that cycle, so a block read twice or
// out of place shows up. For example, byte 0 is 0, but byte 256 is 1792 + 1, which is 1 after the
// cast.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct ContentCase {
  const char* name;
  Bytes contents;
};

class ReadWholeFileContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ReadWholeFileContents, AreReadExactly) {
  TempDirectory directory;
  const std::wstring path = directory.File(L"file.bin");
  WriteBytes(path, GetParam().contents);
  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  EXPECT_EQ(vistrel::ReadWholeFile(path.c_str(), bytes), vistrel::Outcome::kDone);
  EXPECT_EQ(VectorOf(bytes), GetParam().contents);
  EXPECT_TRUE(CanOpenExclusively(path));
}

// Line ends and 0x1A would be altered or end the input early in text mode, and zeros would cut
// short anything handled as a C string. The large file has 1048579 bytes, an odd size, so reading
// in even-sized blocks ends on a partial one.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadWholeFileContents,
    ::testing::Values(ContentCase{"Empty", {}}, ContentCase{"OneZero", {0}},
                      ContentCase{"ZerosLineEndsAndEndOfText", {0, 'A', 0, '\r', '\n', 0x1A, 0xFF, 0}},
                      ContentCase{"OverAMegabyte", Pattern((1 << 20) + 3)}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// Paths that name no readable file.
struct MissingCase {
  const char* name;
  // A function, because the table is built before the test body creates its directory. The lambdas
  // capture nothing, so they convert to this pointer type.
  std::wstring (*path)(const TempDirectory&);
  bool exists;
};

class ReadWholeFileMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ReadWholeFileMissing, FailsAndLeavesBytesAlone) {
  TempDirectory directory;
  const std::wstring path = GetParam().path(directory);
  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  EXPECT_EQ(vistrel::ReadWholeFile(path.c_str(), bytes), vistrel::Outcome::kFailed);
  EXPECT_EQ(VectorOf(bytes), kMarker);
  if (GetParam().exists) {
    EXPECT_TRUE(CanOpenExclusively(path));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReadWholeFileMissing,
    ::testing::Values(
        MissingCase{"MissingFile", [](const TempDirectory& d) { return d.File(L"absent.cso"); }, false},
        MissingCase{"MissingFolder", [](const TempDirectory& d) { return d.File(L"absent\\file.cso"); }, false},
        MissingCase{"Directory", [](const TempDirectory& d) { return d.path(); }, true},
        MissingCase{"Empty", [](const TempDirectory&) { return std::wstring(); }, false}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// Another handle holds the file open while it is read.
struct HolderCase {
  const char* name;
  DWORD access;
  DWORD share;
  bool readable;
};

class ReadWholeFileHeld : public ::testing::TestWithParam<HolderCase> {};

TEST_P(ReadWholeFileHeld, OnlyReadersThatShareReadingAllowIt) {
  const HolderCase& c = GetParam();
  TempDirectory directory;
  const std::wstring path = directory.File(L"file.bin");
  const Bytes contents = {'c', 's', 'o', 0, 1};
  WriteBytes(path, contents);
  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  {
    const HANDLE holder = CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    const bool read = vistrel::ReadWholeFile(path.c_str(), bytes) == vistrel::Outcome::kDone;
    CloseHandle(holder);
    EXPECT_EQ(read, c.readable);
  }
  EXPECT_EQ(VectorOf(bytes), c.readable ? contents : kMarker);
  EXPECT_TRUE(CanOpenExclusively(path));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// DELETE only requests the right to delete; closing that handle leaves the file in place for the
// final check.
INSTANTIATE_TEST_SUITE_P(
    Holders, ReadWholeFileHeld,
    ::testing::Values(HolderCase{"WriterSharingAll", GENERIC_WRITE, kShareAll, false},
                      HolderCase{"WriterSharingReading", GENERIC_WRITE, FILE_SHARE_READ, false},
                      HolderCase{"WriterSharingNothing", GENERIC_WRITE, 0, false},
                      HolderCase{"ReaderAndWriterSharingAll", GENERIC_READ | GENERIC_WRITE, kShareAll, false},
                      HolderCase{"AppenderSharingAll", FILE_APPEND_DATA, kShareAll, false},
                      HolderCase{"DeleterSharingAll", DELETE, kShareAll, false},
                      HolderCase{"ReaderSharingReading", GENERIC_READ, FILE_SHARE_READ, true},
                      HolderCase{"ReaderSharingAll", GENERIC_READ, kShareAll, true},
                      HolderCase{"ReaderSharingWritingOnly", GENERIC_READ, FILE_SHARE_WRITE, false},
                      HolderCase{"ReaderSharingNothing", GENERIC_READ, 0, false}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel_test
