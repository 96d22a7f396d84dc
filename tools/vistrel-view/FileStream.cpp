/*
 * Carries an encoder's stream calls over to Win32 calls on one file handle. A failing Win32 call
 * goes through Failed, which turns GetLastError into an HRESULT, and on to Remember, which keeps
 * the first failure for the owner to ask about after the encoder is done. The object is reference
 * counted from 1 and deletes itself at the last Release, which also closes a handle still open.
 */
#include "FileStream.h"

namespace vistrel_view {

// A failure to close here is lost with the object, so an owner who cares calls Close first.
FileStream::~FileStream() { Close(); }

HRESULT FileStream::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return S_OK;
  const BOOL closed = CloseHandle(file_);
  // Marks the handle as gone even when closing failed, so the destructor does not close it twice.
  file_ = INVALID_HANDLE_VALUE;
  return closed ? S_OK : Failed();
}

HRESULT FileStream::Failed() {
  const DWORD error = GetLastError();
  // A failed call that left no error code must still count as a failure, since
  // HRESULT_FROM_WIN32(0) is S_OK.
  return Remember(error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
}

HRESULT FileStream::Remember(HRESULT hr) {
  // Later failures are often only consequences of the first, so they do not replace it.
  if (FAILED(hr) && SUCCEEDED(firstFailure_)) firstFailure_ = hr;
  return hr;
}

HRESULT FileStream::QueryInterface(REFIID id, void** object) {
  if (!object) return E_POINTER;
  if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FileStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG FileStream::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT FileStream::Read(void* buffer, ULONG size, ULONG* done) {
  DWORD read = 0;
  if (!ReadFile(file_, buffer, size, &read, nullptr)) return Failed();
  if (done) *done = read;  // fewer at the end of the file
  return S_OK;
}

HRESULT FileStream::Write(const void* buffer, ULONG size, ULONG* done) {
  DWORD written = 0;
  const BOOL wrote = WriteFile(file_, buffer, size, &written, nullptr);
  if (done) *done = written;
  if (!wrote) return Failed();
  // A short write is a full disk.
  return written < size ? Remember(STG_E_MEDIUMFULL) : S_OK;
}

HRESULT FileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  LARGE_INTEGER now = {};
  // STREAM_SEEK_SET, CUR and END are 0, 1 and 2, the same as FILE_BEGIN, CURRENT and END, so the
  // origin passes on unchanged.
  if (origin > STREAM_SEEK_END) return Remember(STG_E_INVALIDFUNCTION);
  if (!SetFilePointerEx(file_, move, &now, origin)) return Failed();
  if (position) position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
  return S_OK;
}

HRESULT FileStream::SetSize(ULARGE_INTEGER size) {
  LARGE_INTEGER now = {};
  LARGE_INTEGER zero = {};
  LARGE_INTEGER end = {};
  end.QuadPart = static_cast<LONGLONG>(size.QuadPart);
  // SetEndOfFile cuts at the file pointer, so the pointer goes to the new end and then back: at
  // position 100, a size of 40 leaves the file 40 bytes long and the position at 100.
  if (!SetFilePointerEx(file_, zero, &now, FILE_CURRENT) || !SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(file_) || !SetFilePointerEx(file_, now, nullptr, FILE_BEGIN)) {
    return Failed();
  }
  return S_OK;
}

// Unsupported calls return their error without remembering it, so an encoder that merely tries one
// does not make the save count as failed.
HRESULT FileStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }

HRESULT FileStream::Commit(DWORD) { return FlushFileBuffers(file_) ? S_OK : Failed(); }

HRESULT FileStream::Revert() { return E_NOTIMPL; }

HRESULT FileStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT FileStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT FileStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return E_POINTER;
  *stat = {};
  stat->type = STGTY_STREAM;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file_, &size)) return Failed();
  stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
  stat->grfMode = STGM_READWRITE;
  return S_OK;
}

HRESULT FileStream::Clone(IStream** stream) {
  if (stream) *stream = nullptr;
  return E_NOTIMPL;
}

}  // namespace vistrel_view
