// An IStream over a file handle for WIC's encoders, which remembers the first
// failure: some encoders (Wine's TIFF one) go on and report success after a
// write has failed.
#pragma once

#include <objidl.h>
#include <windows.h>

namespace vistrel_view {

class FileStream final : public IStream {
 public:
  // Takes `file` (opened for reading and writing) and closes it at Close or
  // the last Release.
  explicit FileStream(HANDLE file) : file_(file) {}

  // S_OK, or the first failure of any call so far.
  HRESULT firstFailure() const { return firstFailure_; }

  // Closes the handle; the calls after it fail.
  HRESULT Close();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // ISequentialStream
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* done) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* done) override;
  // IStream
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
  // Flushes the file to the disk (FlushFileBuffers).
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream** stream) override;

 private:
  ~FileStream();
  // Remembers a failure of the last Win32 call; returns it.
  HRESULT Failed();
  HRESULT Remember(HRESULT hr);

  HANDLE file_;
  LONG references_ = 1;
  HRESULT firstFailure_ = S_OK;
};

}  // namespace vistrel_view
