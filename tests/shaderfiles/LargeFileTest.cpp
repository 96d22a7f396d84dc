// ReadWholeFile on large sparse files: of 4 GiB or more it refuses (kFailed)
// before allocating anything; between 2 and 4 GiB, more than a 32-bit
// process can allocate in one piece, it reports running out of memory there,
// while a 64-bit process reads the file whole. Where the read fails the
// caller's buffer is untouched, and no handle ever stays open.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "TempDirectory.h"
#include "FileOperations.h"
#include "LibraryTypes.h"

namespace vistrel_test {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kMarker = {0xDE, 0xAD, 0xBE, 0xEF};
constexpr long long kGiB = 1LL << 30;
// The last byte of every sparse file, so that a whole read can be told from
// one that stopped short.
constexpr uint8_t kLastByte = 0x5A;
// The environment variable naming the folder for the sparse files (ctest sets
// it to one in memory: there a hole reads as zeros straight away, where on a
// disk's file system each page of it first fills the page cache), and
// without it the temporary folder.
constexpr wchar_t kSparseFileFolder[] = L"VISTREL_SPARSE_FILE_DIR";

// Makes a file of `size` bytes ending in kLastByte that takes (almost) no disk
// space. Returns an empty string, or why the disk cannot hold it.
std::string MakeSparseFile(const std::wstring& path, long long size) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "CreateFileW failed with error " + std::to_string(GetLastError());
  DWORD returned = 0;
  // Some file systems allocate the whole length unless told; others need no telling.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER last;
  last.QuadPart = size - 1;
  DWORD written = 0;
  std::string whyNot;
  if (!SetFilePointerEx(file, last, nullptr, FILE_BEGIN) || !WriteFile(file, &kLastByte, 1, &written, nullptr) ||
      written != 1)
    whyNot = "the disk cannot hold a file of " + std::to_string(size) + " bytes (error " +
             std::to_string(GetLastError()) + ")";
  CloseHandle(file);
  return whyNot;
}

// 4GiB, 4GiBPlus5, 2GiBMinus1.
std::string SizeName(long long size) {
  const long long gibibytes = (size + kGiB / 2) / kGiB, rest = size - gibibytes * kGiB;
  const std::string name = std::to_string(gibibytes) + "GiB";
  if (rest == 0) return name;
  return name + (rest > 0 ? "Plus" + std::to_string(rest) : "Minus" + std::to_string(-rest));
}

class RefusedFileSize : public ::testing::TestWithParam<long long> {};

TEST_P(RefusedFileSize, IsNotReadAndNothingIsAllocated) {
  TempDirectory directory(kSparseFileFolder);
  const std::wstring path = directory.File(L"huge.cso");
  const std::string whyNot = MakeSparseFile(path, GetParam());
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;

  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  ResetLargestAllocation();
  EXPECT_EQ(vistrel::ReadWholeFile(path.c_str(), bytes), vistrel::Outcome::kFailed);
  EXPECT_LT(LargestAllocation(), 1u << 20) << "bytes asked of the C runtime";
  EXPECT_EQ(VectorOf(bytes), kMarker);
  EXPECT_TRUE(CanOpenExclusively(path));
}

// 4 GiB + 5 and 8 GiB have the low 32 bits of 5 and 0: a size cut to 32 bits
// would read as a small or an empty file.
INSTANTIATE_TEST_SUITE_P(Sizes, RefusedFileSize, ::testing::Values(4 * kGiB, 4 * kGiB + 1, 4 * kGiB + 5, 8 * kGiB),
                         [](const ::testing::TestParamInfo<long long>& info) { return SizeName(info.param); });

// 2 GiB - 1 and more: a 32-bit process has no room for any of them.
constexpr long long kTwoToFourGiB[] = {2 * kGiB - 1, 2 * kGiB, 3 * kGiB, 4 * kGiB - 1};

#if defined(_WIN64)
class WholeInA64BitProcess : public ::testing::TestWithParam<long long> {};

TEST_P(WholeInA64BitProcess, IsReadToTheLastByte) {
  TempDirectory directory(kSparseFileFolder);
  const std::wstring path = directory.File(L"big.cso");
  const std::string whyNot = MakeSparseFile(path, GetParam());
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;

  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  const vistrel::Outcome result = vistrel::ReadWholeFile(path.c_str(), bytes);
  ASSERT_NE(result, vistrel::Outcome::kOutOfMemory) << "out of memory for " << GetParam() << " bytes";
  EXPECT_EQ(result, vistrel::Outcome::kDone);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(GetParam()));
  EXPECT_EQ(bytes.data()[bytes.size() - 1], kLastByte);
  EXPECT_TRUE(CanOpenExclusively(path));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeInA64BitProcess, ::testing::ValuesIn(kTwoToFourGiB),
                         [](const ::testing::TestParamInfo<long long>& info) { return SizeName(info.param); });
#else
class TooBigForTheProcess : public ::testing::TestWithParam<long long> {};

TEST_P(TooBigForTheProcess, IsOutOfMemory) {
  TempDirectory directory(kSparseFileFolder);
  const std::wstring path = directory.File(L"big.cso");
  const std::string whyNot = MakeSparseFile(path, GetParam());
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;

  vistrel::ByteBuffer bytes = BufferOf(kMarker);
  EXPECT_EQ(vistrel::ReadWholeFile(path.c_str(), bytes), vistrel::Outcome::kOutOfMemory);
  EXPECT_EQ(VectorOf(bytes), kMarker);
  EXPECT_TRUE(CanOpenExclusively(path));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooBigForTheProcess, ::testing::ValuesIn(kTwoToFourGiB),
                         [](const ::testing::TestParamInfo<long long>& info) { return SizeName(info.param); });
#endif

// The watch sees the buffer a successful read allocates, so the refusals
// above are measured, not merely unseen.
TEST(AllocationWatch, SeesTheReadBuffer) {
  TempDirectory directory;
  const std::wstring path = directory.File(L"file.bin");
  const size_t size = (4u << 20) + 1;
  WriteBytes(path, Bytes(size, 0x5A));
  vistrel::ByteBuffer bytes;
  ResetLargestAllocation();
  ASSERT_EQ(vistrel::ReadWholeFile(path.c_str(), bytes), vistrel::Outcome::kDone);
  EXPECT_GE(LargestAllocation(), size);
  EXPECT_EQ(bytes.size(), size);
}

}  // namespace
}  // namespace vistrel_test
