#include "ImageWriting.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace vistrel_view {

std::optional<ImageFormat> ImageFormatOfName(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t separator = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) return std::nullopt;
  std::wstring extension = path.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension == L"png") return ImageFormat::kPng;
  if (extension == L"jpg" || extension == L"jpeg") return ImageFormat::kJpeg;
  if (extension == L"bmp") return ImageFormat::kBmp;
  if (extension == L"tif" || extension == L"tiff") return ImageFormat::kTiff;
  return std::nullopt;
}

namespace {

struct FileIdentity {
  DWORD volume, indexHigh, indexLow;
};

// Opened for no access at all, which reads the identity of a file whatever
// its permissions, and of a folder too.
std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information = {};
  const BOOL known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

bool IsSameFile(const std::wstring& first, const std::wstring& second) {
  const std::optional<FileIdentity> a = IdentityOf(first);
  const std::optional<FileIdentity> b = IdentityOf(second);
  return a && b && a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow;
}

// An IStream over a file handle for WIC's encoders, which remembers the first
// failure: some encoders (Wine's TIFF one) go on and report success after a
// write has failed.

class FileStream final : public IStream {
 public:
  // Takes `file` (opened for reading and writing) and closes it at Close or
  // the last Release.
  explicit FileStream(HANDLE file) : file_(file) {}

  // S_OK, or the first failure of any call so far.
  HRESULT firstFailure() const { return firstFailure_; }

  HANDLE handle() const { return file_; }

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

FileStream::~FileStream() { Close(); }

HRESULT FileStream::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return S_OK;
  const BOOL closed = CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  return closed ? S_OK : Failed();
}

HRESULT FileStream::Failed() {
  const DWORD error = GetLastError();
  return Remember(error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error));
}

HRESULT FileStream::Remember(HRESULT hr) {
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
  if (!SetFilePointerEx(file_, zero, &now, FILE_CURRENT) || !SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(file_) || !SetFilePointerEx(file_, now, nullptr, FILE_BEGIN)) {
    return Failed();
  }
  return S_OK;
}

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

namespace {

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The folder part of `path` with its last separator, as given; empty for a
// bare file name.
std::wstring FolderPrefixOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// The new file is ".vistrel-view.<process>-<attempt>.tmp" beside the target,
// in the same folder so that the move is a rename on one volume, and short
// whatever the target's name, which may be as long as a name can be.
constexpr wchar_t kTemporaryPrefix[] = L".vistrel-view.";
std::wstring TemporaryName(const std::wstring& path, int attempt) {
  wchar_t suffix[40];
  std::swprintf(suffix, 40, L"%lx-%d.tmp", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
  return FolderPrefixOf(path) + kTemporaryPrefix + suffix;
}

// What marks a new file as the viewer's own, beside its name: it is made
// hidden and system (Wine keeps both in the file's extended attributes), as
// no picture of a user's is, and keeps them until it is moved into place.
constexpr DWORD kTemporaryMark = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A writer holds this lock on its whole temporary file while it lives; Wine
// takes a Unix lock for it, which the processes of other Wine servers see too.
bool LockWholeFile(HANDLE file) {
  OVERLAPPED whole = {};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
}

// The file goes when its last handle is closed, the process's end included,
// however it ends.
bool SetDeletedOnClose(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Whether `name` is ".vistrel-view.<hex>-<digits>.tmp", as TemporaryName
// makes them.
bool IsTemporaryName(const std::wstring& name) {
  const std::wstring prefix = kTemporaryPrefix;
  const std::wstring suffix = L".tmp";
  if (name.size() < prefix.size() + 3 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::wstring middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = middle.find(L'-');
  if (dash == 0 || dash == std::wstring::npos || dash + 1 == middle.size()) return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    const bool fits = i < dash ? std::iswxdigit(middle[i]) != 0 : i == dash || std::iswdigit(middle[i]) != 0;
    if (!fits) return false;
  }
  return true;
}

// Removes the new files beside `path` whose writers are gone, left where no
// end of theirs could remove them (a process killed while it moved its file
// into place, or its Wine server killed with it). Only a file of the
// viewer's own is removed: its name and its mark say so. A live writer's file
// is either not opened (its sharing refuses it) or not locked.
void RemoveStaleTemporaries(const std::wstring& path) {
  const std::wstring folder = FolderPrefixOf(path);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + kTemporaryPrefix + L"*-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsTemporaryName(found.cFileName) || (found.dwFileAttributes & kTemporaryMark) != kTemporaryMark) continue;
    const HANDLE file = CreateFileW((folder + found.cFileName).c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & kTemporaryMark) == kTemporaryMark && LockWholeFile(file)) {
      SetDeletedOnClose(file, true);
    }
    CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

OutputFile::OutputFile(const std::wstring& path) : path_(path) {
  const std::wstring what = L"cannot write " + path;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure{kExitWriteFailed, what + L": it is a folder"};
  }
  // As Windows' own tools refuse it: a read-only file is not replaced.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    throw Failure{kExitWriteFailed, what + L": it is read-only"};
  }
  RemoveStaleTemporaries(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temporaryPath_ = TemporaryName(path, attempt);
    // Shared for deleting only, so that it can be moved into place open.
    file = CreateFileW(temporaryPath_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, kTemporaryMark, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
      std::wstring folder = FolderPrefixOf(path);
      if (!folder.empty()) folder.pop_back();
      const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
      if (!folder.empty() && folderAttributes == INVALID_FILE_ATTRIBUTES) {
        throw Failure{kExitWriteFailed, what + L": the folder " + folder + L" does not exist"};
      }
      if (!folder.empty() && !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw Failure{kExitWriteFailed, what + L": " + folder + L" is not a folder"};
      }
      SetLastError(ERROR_PATH_NOT_FOUND);
    }
    if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 99)) {
      ThrowIfFileFailed(LastError(), kExitWriteFailed, what);
    }
  }
  // Best effort both: the destructor removes the file too, where it runs.
  LockWholeFile(file);
  deletedOnClose_ = SetDeletedOnClose(file, true);
  stream_ = new FileStream(file);
}

OutputFile::~OutputFile() {
  stream_->Close();
  stream_->Release();
  if (!replaced_) DeleteFileW(temporaryPath_.c_str());
}

IStream* OutputFile::stream() const { return stream_; }

void OutputFile::ThrowIfStreamFailed() const {
  ThrowIfFileFailed(stream_->firstFailure(), kExitWriteFailed, L"cannot write " + path_);
}

// The replaced file's attributes, given to the new file before it is moved
// into place, as ReplaceFileW would keep them, in place of the new file's
// mark. Not ReplaceFileW itself: Wine's follows a symbolic link and removes
// the file it leads to. Nor its access control list: Wine turns a copied one
// into a Unix mode that is not the file's own (770 from 600), where the new
// file's default mode is nearer.
bool OutputFile::KeepWhatTheTargetWas() const {
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKept;
  return SetFileAttributesW(temporaryPath_.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
}

void OutputFile::Replace() {
  const std::wstring what = L"cannot write " + path_;
  ThrowIfFileFailed(stream_->Commit(STGC_DEFAULT), kExitWriteFailed, what);
  ThrowIfStreamFailed();
  {
    // An interrupt finds the file either not yet in place, and deleted with
    // the process, or in place and kept.
    const InterruptsHeldOff held;
    if (deletedOnClose_ && !SetDeletedOnClose(stream_->handle(), false)) {
      ThrowIfFileFailed(LastError(), kExitWriteFailed, what);
    }
    if (!KeepWhatTheTargetWas() ||
        !MoveFileExW(temporaryPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const HRESULT moveFailure = LastError();
      if (deletedOnClose_) SetDeletedOnClose(stream_->handle(), true);
      ThrowIfFileFailed(moveFailure, kExitWriteFailed, what);
    }
    replaced_ = true;
    MarkOutputInPlace();
  }
  // Flushed already; the file in place is whole whatever its closing says.
  stream_->Close();
}

namespace {

const GUID& ContainerOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::kJpeg:
      return GUID_ContainerFormatJpeg;
    case ImageFormat::kBmp:
      return GUID_ContainerFormatBmp;
    case ImageFormat::kTiff:
      return GUID_ContainerFormatTiff;
    case ImageFormat::kPng:
      break;
  }
  return GUID_ContainerFormatPng;
}

// The encoder's options for one frame: for JPEG its quality.
void SetFrameOptions(IPropertyBag2* properties, ImageFormat format, const std::wstring& what) {
  if (format != ImageFormat::kJpeg) return;
  PROPBAG2 option = {};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value = {};
  value.vt = VT_R4;
  value.fltVal = kJpegQuality;
  ThrowIfFailed(properties->Write(1, &option, &value), kExitWriteFailed, what + L": cannot set the JPEG quality");
}

void WriteFrame(IWICImagingFactory* factory, IStream* stream, ImageFormat format, const FrameRows& rows,
                const std::wstring& what) {
  ComPtr<IWICBitmapEncoder> encoder;
  ThrowIfFailed(factory->CreateEncoder(ContainerOf(format), nullptr, &encoder), kExitWriteFailed, what);
  ThrowIfFailed(encoder->Initialize(stream, WICBitmapEncoderNoCache), kExitWriteFailed, what);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> properties;
  ThrowIfFailed(encoder->CreateNewFrame(&frame, &properties), kExitWriteFailed, what);
  SetFrameOptions(properties.Get(), format, what);
  ThrowIfFailed(frame->Initialize(properties.Get()), kExitWriteFailed, what);
  ThrowIfFailed(frame->SetSize(rows.width, rows.height), kExitWriteFailed, what);
  WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat24bppBGR;
  ThrowIfFailed(frame->SetPixelFormat(&pixelFormat), kExitWriteFailed, what);
  if (pixelFormat != GUID_WICPixelFormat24bppBGR) {
    throw Failure{kExitWriteFailed, what + L": the encoder does not take 24-bit BGR"};
  }
  // One band at a time: read back, turned into BGR, handed to the encoder,
  // which takes a frame's rows over several WritePixels calls.
  const size_t bandPixels = size_t{rows.width} * rows.bandRows;
  std::vector<uint8_t> rgba(bandPixels * 4);
  std::vector<uint8_t> bgr(bandPixels * 3);
  for (uint32_t first = 0; first < rows.height; first += rows.bandRows) {
    const uint32_t count = std::min(rows.bandRows, rows.height - first);
    rows.read(first, count, rgba.data());
    for (size_t pixel = 0; pixel < size_t{rows.width} * count; ++pixel) {
      bgr[pixel * 3 + 0] = rgba[pixel * 4 + 2];
      bgr[pixel * 3 + 1] = rgba[pixel * 4 + 1];
      bgr[pixel * 3 + 2] = rgba[pixel * 4 + 0];
    }
    ThrowIfFailed(frame->WritePixels(count, rows.width * 3, static_cast<UINT>(size_t{rows.width} * count * 3),
                                     bgr.data()),
                  kExitWriteFailed, what);
  }
  ThrowIfFailed(frame->Commit(), kExitWriteFailed, what);
  ThrowIfFailed(encoder->Commit(), kExitWriteFailed, what);
}

}  // namespace

void SaveImageFile(const std::wstring& path, ImageFormat format, const FrameRows& rows) {
  ComPtr<IWICImagingFactory> factory = CreateImagingFactory(kExitWriteFailed);
  const std::wstring what = L"cannot write " + path;
  OutputFile output(path);
  try {
    WriteFrame(factory.Get(), output.stream(), format, rows, what);
  } catch (const Failure&) {
    // The stream's own failure, a full disk say, is the cause to name.
    output.ThrowIfStreamFailed();
    throw;
  }
  output.ThrowIfStreamFailed();
  output.Replace();
}

void SaveImageFile(const std::wstring& path, ImageFormat format, const Image& image) {
  const size_t rowBytes = size_t{image.width} * 4;
  const auto read = [&](uint32_t first, uint32_t count, uint8_t* rgba) {
    std::memcpy(rgba, &image.rgba[first * rowBytes], count * rowBytes);
  };
  SaveImageFile(path, format, FrameRows{image.width, image.height, BandRows(image.width, image.height), read});
}

}  // namespace vistrel_view
