// The shipped Vistrel.dll as Windows sees it: its export and import tables,
// its version resource and its manifest, all read back through the Windows
// API from the file beside this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kExportName[] = "CreateConverterObject";
constexpr WORD kJapanese = 0x0411;
constexpr WORD kUnicodeCodePage = 1200;  // 0x04B0

// The DLL is built for the architecture this test is built for.
#if defined(_WIN64)
constexpr WORD kMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD kOptionalHeaderMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;  // PE32+
#else
constexpr WORD kMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD kOptionalHeaderMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;  // PE32
#endif

std::wstring DllPath() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"Vistrel.dll";
}

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Vistrel.dll mapped as an image for reading only: its sections sit at their
// RVAs, but nothing it imports is loaded and none of its code runs, so even a
// DLL whose imports are missing can be inspected.
class MappedImage {
 public:
  MappedImage()
      : handle_(LoadLibraryExW(DllPath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE)) {}
  ~MappedImage() {
    if (handle_) FreeLibrary(handle_);
  }
  MappedImage(const MappedImage&) = delete;
  MappedImage& operator=(const MappedImage&) = delete;

  // For the resource functions, which expect the handle as returned.
  HMODULE handle() const { return handle_; }

  // The handle's low bits only mark how it was loaded.
  const BYTE* base() const {
    return reinterpret_cast<const BYTE*>(reinterpret_cast<uintptr_t>(handle_) & ~uintptr_t{3});
  }

  template <typename T>
  const T* At(DWORD rva) const {
    return reinterpret_cast<const T*>(base() + rva);
  }

  // The headers of this process's own kind (PE32 or PE32+), whose data
  // directories lie at different offsets; IsADllOfTheTestsArchitecture
  // checks that the DLL is of that kind.
  const IMAGE_NT_HEADERS& Headers() const {
    return *At<IMAGE_NT_HEADERS>(At<IMAGE_DOS_HEADER>(0)->e_lfanew);
  }

  const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
    return Headers().OptionalHeader.DataDirectory[entry];
  }

 private:
  HMODULE handle_;
};

TEST(DllImage, IsADllOfTheTestsArchitecture) {
  MappedImage image;
  ASSERT_NE(image.handle(), nullptr) << GetLastError();
  EXPECT_EQ(image.Headers().Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(image.Headers().FileHeader.Machine, kMachine);
  EXPECT_EQ(image.Headers().OptionalHeader.Magic, kOptionalHeaderMagic);
  EXPECT_EQ(image.Headers().FileHeader.SizeOfOptionalHeader, sizeof(IMAGE_OPTIONAL_HEADER));
  EXPECT_TRUE(image.Headers().FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST(DllExports, ListOnlyCreateConverterObjectAsOrdinalOne) {
  MappedImage image;
  ASSERT_NE(image.handle(), nullptr) << GetLastError();
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(directory.VirtualAddress, 0u) << "no export directory";
  const auto& exports = *image.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);

  ASSERT_EQ(exports.NumberOfFunctions, 1u);
  ASSERT_EQ(exports.NumberOfNames, 1u);
  EXPECT_EQ(exports.Base, 1u);
  EXPECT_STREQ(image.At<char>(image.At<DWORD>(exports.AddressOfNames)[0]), kExportName);
  EXPECT_EQ(image.At<WORD>(exports.AddressOfNameOrdinals)[0], 0u);  // Ordinal Base + 0.

  // Code, not a forwarder (whose RVA would point into the export directory).
  DWORD function = image.At<DWORD>(exports.AddressOfFunctions)[0];
  EXPECT_NE(function, 0u);
  EXPECT_FALSE(function >= directory.VirtualAddress &&
               function < directory.VirtualAddress + directory.Size);
}

TEST(DllExports, NameAndOrdinalOneResolveToTheSameFunction) {
  HMODULE library = LoadLibraryW(DllPath().c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  FARPROC byName = GetProcAddress(library, kExportName);
  FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(1));
  EXPECT_NE(byName, nullptr);
  EXPECT_EQ(byOrdinal, byName);
  EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(library);
}

// The names of the DLLs the image imports from, in lowercase.
std::vector<std::string> ImportedDlls(const MappedImage& image) {
  std::vector<std::string> names;
  DWORD rva = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
  if (rva == 0) return names;
  for (auto* entry = image.At<IMAGE_IMPORT_DESCRIPTOR>(rva); entry->Name != 0; ++entry)
    names.push_back(Lowercase(image.At<char>(entry->Name)));
  return names;
}

TEST(DllImports, OnlyWindowsSystemDlls) {
  // The host ships no compiler runtime, and the DLL links none: only the system's DLLs.
  const std::set<std::string> allowed = {"kernel32.dll", "msvcrt.dll"};
  MappedImage image;
  ASSERT_NE(image.handle(), nullptr) << GetLastError();
  std::vector<std::string> imports = ImportedDlls(image);

  ASSERT_FALSE(imports.empty()) << "no import directory";
  EXPECT_NE(std::find(imports.begin(), imports.end(), "kernel32.dll"), imports.end());
  for (const std::string& name : imports)
    EXPECT_EQ(allowed.count(name), 1u) << name << " is not a Windows system DLL";
  EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u)
      << "delay-loaded imports are not expected";
}

// The DLL's version resource, as GetFileVersionInfoW returns it.
std::vector<BYTE> VersionInfo() {
  std::wstring path = DllPath();
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) info.clear();
  return info;
}

template <typename T>
const T* QueryVersion(std::vector<BYTE>& info, const std::wstring& path, UINT* length) {
  void* value = nullptr;
  *length = 0;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, length)) return nullptr;
  return static_cast<const T*>(value);
}

TEST(DllVersion, FixedFileInfoIsVersion0010OfAWindowsDll) {
  std::vector<BYTE> info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
  UINT length = 0;
  const auto* fixed = QueryVersion<VS_FIXEDFILEINFO>(info, L"\\", &length);
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));

  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 0));  // 0.0
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 1));  // .1.0
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 1));
  // "Windows NT 32-bit" names the Win32 API, which 64-bit Windows serves too.
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
}

TEST(DllVersion, TranslationIsJapaneseInUnicode) {
  struct Translation {
    WORD language;
    WORD codePage;
  };
  std::vector<BYTE> info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
  UINT length = 0;
  const auto* translation =
      QueryVersion<Translation>(info, L"\\VarFileInfo\\Translation", &length);
  ASSERT_NE(translation, nullptr);
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translation->language, kJapanese);
  EXPECT_EQ(translation->codePage, kUnicodeCodePage);
}

TEST(DllVersion, VersionStringsAre0010) {
  const wchar_t* const names[] = {L"FileVersion", L"ProductVersion"};
  std::vector<BYTE> info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "no version resource";
  for (const wchar_t* name : names) {
    UINT length = 0;
    const auto* text =
        QueryVersion<wchar_t>(info, std::wstring(L"\\StringFileInfo\\041104B0\\") + name, &length);
    ASSERT_NE(text, nullptr) << "no string " << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(std::wstring(text), L"0.0.1.0") << testing::PrintToString(std::wstring(name));
  }
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
  return TRUE;
}

// The value of attribute `name` in the element that starts at `element`, or
// "" when the element has no such attribute.
std::string AttributeValue(const std::string& text, size_t element, const std::string& name) {
  size_t end = text.find('>', element);
  for (size_t at = text.find(name, element); at < end; at = text.find(name, at + 1)) {
    size_t after = at + name.size();
    if (!std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
    while (std::isspace(static_cast<unsigned char>(text[after]))) ++after;
    if (text[after] != '=') continue;
    do ++after;
    while (std::isspace(static_cast<unsigned char>(text[after])));
    char quote = text[after];
    if (quote != '"' && quote != '\'') return "";
    size_t close = text.find(quote, after + 1);
    return close < end ? text.substr(after + 1, close - after - 1) : "";
  }
  return "";
}

TEST(DllManifest, IsResourceTwoInUsEnglish) {
  MappedImage image;
  ASSERT_NE(image.handle(), nullptr) << GetLastError();
  std::vector<WORD> languages;
  EnumResourceLanguagesW(image.handle(), RT_MANIFEST, MAKEINTRESOURCEW(2), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)});
}

TEST(DllManifest, RequestsAsInvokerWithoutUiAccess) {
  MappedImage image;
  ASSERT_NE(image.handle(), nullptr) << GetLastError();
  HRSRC resource = FindResourceExW(image.handle(), RT_MANIFEST, MAKEINTRESOURCEW(2),
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_NE(resource, nullptr) << "no manifest 2 in US English";
  HGLOBAL loaded = LoadResource(image.handle(), resource);
  ASSERT_NE(loaded, nullptr);
  std::string text(static_cast<const char*>(LockResource(loaded)),
                   SizeofResource(image.handle(), resource));

  // The element may carry a namespace prefix, so look for its local name.
  size_t element = text.find("requestedExecutionLevel");
  ASSERT_NE(element, std::string::npos) << text;
  EXPECT_EQ(AttributeValue(text, element, "level"), "asInvoker") << text;
  EXPECT_EQ(AttributeValue(text, element, "uiAccess"), "false") << text;
}

}  // namespace
