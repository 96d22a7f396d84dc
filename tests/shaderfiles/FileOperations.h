// Small file operations for the tests, written with the system's calls alone
// (never with the code under test). Paths may be of any length; the ones that
// make or change files throw std::runtime_error when the system refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel_test {

// `path` (a full path with a drive letter) in the \\?\ form, which the
// system's calls accept beyond MAX_PATH characters.
std::wstring LongForm(const std::wstring& path);

void MakeDirectory(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
void CopyFileTo(const std::wstring& from, const std::wstring& to);

// The lines of a UTF-16 text file whose every line ends in '\n'.
std::vector<std::wstring> ReadLines(const std::wstring& path);

// True when `path` (a file or a directory) can be opened for reading and
// writing with no sharing at all, i.e. no other handle to it is open.
bool CanOpenExclusively(const std::wstring& path);

// This test program's full path, and the directory of a path.
std::wstring ThisExecutablePath();
std::wstring DirectoryOf(const std::wstring& path);

}  // namespace vistrel_test
