// A new, uniquely named directory under the system's temporary folder, or
// under the folder an environment variable names. It is removed with
// everything in it, however deep, when the object goes, also when a test
// fails or throws.
#pragma once

#include <string>

namespace vistrel_test {

class TempDirectory {
 public:
  // Named `prefix`, the process id and a count; throws std::runtime_error
  // when no directory can be made. Under the folder (with a trailing
  // separator or without) that the environment variable `folderVariable`
  // names, or under the temporary folder when it is null, unset or empty.
  explicit TempDirectory(const wchar_t* folderVariable = nullptr, const wchar_t* prefix = L"vistrel-test-");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The directory's full path, without a trailing separator.
  const std::wstring& path() const { return path_; }
  // `name` inside the directory.
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

}  // namespace vistrel_test
