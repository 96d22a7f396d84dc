// BuildPathBeside's string work: the text before the last '\' or '/' of the
// executable's path, then '\', then the file name; no separator, no result.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTypes.h"

namespace vistrel_test {
namespace {

// Feeds BuildPathBeside a table of executable paths and checks its return value together with the
// string it leaves in the output argument. One parameterized body serves the whole table; it
// starts the output at this non-empty text, so a failing call that cleared it or wrote half a path
// would be caught. A separate test starts with an output longer than the result.
const std::wstring kEarlier = L"earlier content";

struct BesideCase {
  // Ends the generated test's name, so it must be unique in the table and may hold no spaces or
  // dashes.
  const char* name;
  std::wstring executable;
  bool found;
  std::wstring expected;  // the result when found
};

class PathBeside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(PathBeside, JoinsTheNameToTheExecutablesFolder) {
  const BesideCase& c = GetParam();
  vistrel::WideString fullPath = WideStringOf(kEarlier);
  EXPECT_EQ(vistrel::BuildPathBeside(c.executable.c_str(), L"GeneralPixelShader.cso", fullPath) == vistrel::Outcome::kDone,
            c.found);
  EXPECT_EQ(StringOf(fullPath), c.found ? c.expected : kEarlier);
}

// The mixed rows fail if only one kind of separator is searched for: in C:\a/b\c/host.exe the last
// '/' is at index 8 and the last '\' at 6, and cutting at 6 would lose the folder c. Only that
// last separator is replaced, so a doubled one keeps its first half.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathBeside,
    ::testing::Values(
        BesideCase{"Backslashes", L"C:\\Tools\\Viewer\\host.exe", true, L"C:\\Tools\\Viewer\\GeneralPixelShader.cso"},
        BesideCase{"ForwardSlashes", L"C:/x/host.exe", true, L"C:/x\\GeneralPixelShader.cso"},
        BesideCase{"SlashAfterBackslash", L"C:\\a/b\\c/host.exe", true, L"C:\\a/b\\c\\GeneralPixelShader.cso"},
        BesideCase{"BackslashAfterSlash", L"C:/a\\b/c\\host.exe", true, L"C:/a\\b/c\\GeneralPixelShader.cso"},
        BesideCase{"BackslashFirst", L"\\host.exe", true, L"\\GeneralPixelShader.cso"},
        BesideCase{"SlashFirst", L"/host.exe", true, L"\\GeneralPixelShader.cso"},
        BesideCase{"OnlyASeparator", L"\\", true, L"\\GeneralPixelShader.cso"},
        BesideCase{"SeparatorLast", L"C:\\Tools\\", true, L"C:\\Tools\\GeneralPixelShader.cso"},
        BesideCase{"DoubledSeparator", L"C:\\Tools\\\\host.exe", true, L"C:\\Tools\\\\GeneralPixelShader.cso"},
        BesideCase{"DotsInTheFolder", L"C:\\v1.2\\host", true, L"C:\\v1.2\\GeneralPixelShader.cso"},
        BesideCase{"NetworkShare", L"\\\\server\\share\\host.exe", true, L"\\\\server\\share\\GeneralPixelShader.cso"},
        BesideCase{"LongFormPrefix", L"\\\\?\\C:\\Tools\\host.exe", true, L"\\\\?\\C:\\Tools\\GeneralPixelShader.cso"},
        BesideCase{"NonAsciiFolder", L"C:\\\u00dcbersicht\\\u753b\u50cf\\host.exe", true,
                   L"C:\\\u00dcbersicht\\\u753b\u50cf\\GeneralPixelShader.cso"},
        BesideCase{"NoSeparator", L"host.exe", false, L""},
        BesideCase{"DriveRelativeWithoutSeparator", L"C:host.exe", false, L""},
        BesideCase{"Empty", L"", false, L""}),
    [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

TEST(PathBeside, ReplacesALongerEarlierResultWhole) {
  vistrel::WideString fullPath = WideStringOf(std::wstring(500, L'x'));
  ASSERT_EQ(vistrel::BuildPathBeside(L"C:\\a\\host.exe", L"b.cso", fullPath), vistrel::Outcome::kDone);
  EXPECT_EQ(StringOf(fullPath), L"C:\\a\\b.cso");
}

}  // namespace
}  // namespace vistrel_test
