// Finding a file beside the host's executable and reading a file whole.
// Both report success as true; their out-parameters change only on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

// The full path of the current process's executable (not of this library),
// however long; false when the system cannot give it.
bool GetExecutablePath(std::wstring& path);

// `fileName` in the directory of `filePath`: the text before the last '\' or
// '/', then '\', then `fileName`. False when `filePath` has no separator.
bool BuildPathBeside(const std::wstring& filePath, const wchar_t* fileName, std::wstring& fullPath);

// `fileName` in the directory of the host's executable.
bool BuildPathBesideExecutable(const wchar_t* fileName, std::wstring& fullPath);

// Reads the whole file at `path`. Other readers may hold the file meanwhile;
// a file that a writer holds open, or of 4 GiB or more, is refused.
bool ReadWholeFile(const wchar_t* path, std::vector<uint8_t>& bytes);

}  // namespace vistrel
