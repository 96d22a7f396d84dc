/*
 * Writes to a temporary file that takes the target's name only when Replace succeeds. The
 * constructor creates it and hands its handle to a FileStream, callers write through stream(), and
 * Replace commits, closes, checks for earlier stream failures and then moves. The destructor looks
 * at replaced_ to decide whether the temporary file is deleted.
 */
#include "OutputFile.h"

#include <windows.h>

#include <cwchar>

#include "Failure.h"
#include "FileStream.h"

namespace vistrel_view {
namespace {

HRESULT LastError() {
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(ERROR_SUCCESS) would be S_OK, a success, so a failure that left no error
  // code is reported as E_FAIL.
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// "frame.png" becomes "frame.png.<process>-<attempt>.tmp", in the same folder
// so that the move is a rename on one volume.
std::wstring TemporaryName(const std::wstring& path, int attempt) {
  wchar_t suffix[40];
  std::swprintf(suffix, 40, L".%lx-%d.tmp", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
  return path + suffix;
}

}  // namespace

OutputFile::OutputFile(const std::wstring& path) : path_(path) {
  const std::wstring what = L"cannot write " + path;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{kExitWriteFailed, what + L": it is a folder"};
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temporaryPath_ = TemporaryName(path, attempt);
    file = CreateFileW(temporaryPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already taken leads to another try, from -0.tmp to -99.tmp; a different error is
    // reported at once.
    if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 99)) {
      ThrowIfFileFailed(LastError(), kExitWriteFailed, what);
    }
  }
  stream_ = new FileStream(file);
}

OutputFile::~OutputFile() {
  stream_->Close();
  stream_->Release();
  if (!replaced_) DeleteFileW(temporaryPath_.c_str());
}

// No reference is added, so a caller that keeps the pointer needs its own AddRef.
IStream* OutputFile::stream() const { return stream_; }

void OutputFile::ThrowIfStreamFailed() const {
  ThrowIfFileFailed(stream_->firstFailure(), kExitWriteFailed, L"cannot write " + path_);
}

void OutputFile::Replace() {
  const std::wstring what = L"cannot write " + path_;
  ThrowIfFileFailed(stream_->Commit(STGC_DEFAULT), kExitWriteFailed, what);
  // The file was opened with no sharing, so a handle still open would make the move fail.
  ThrowIfFileFailed(stream_->Close(), kExitWriteFailed, what);
  ThrowIfStreamFailed();
  if (!MoveFileExW(temporaryPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ThrowIfFileFailed(LastError(), kExitWriteFailed, what);
  }
  replaced_ = true;
}

}  // namespace vistrel_view
