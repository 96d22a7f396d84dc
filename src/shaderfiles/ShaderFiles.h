// Finding a file beside the host's executable and reading a file whole.
// Their out-parameters change only when they report kDone.
#pragma once

#include "containers/ByteBuffer.h"
#include "containers/WideString.h"

namespace vistrel {

// How a call came out: kFailed when the system could not give what was
// asked, kOutOfMemory when memory for the result could not be had.
enum class Outcome { kDone, kFailed, kOutOfMemory };

// The full path of the current process's executable (not of this library),
// however long.
Outcome GetExecutablePath(WideString& path);

// `fileName` in the directory of `filePath`: the text before the last '\' or
// '/', then '\', then `fileName`. kFailed when `filePath` has no separator.
Outcome BuildPathBeside(const wchar_t* filePath, const wchar_t* fileName, WideString& fullPath);

// `fileName` in the directory of the host's executable.
Outcome BuildPathBesideExecutable(const wchar_t* fileName, WideString& fullPath);

// Reads the whole file at `path`. Other readers may hold the file meanwhile;
// a file that a writer holds open, or of 4 GiB or more, is refused.
Outcome ReadWholeFile(const wchar_t* path, ByteBuffer& bytes);

}  // namespace vistrel
