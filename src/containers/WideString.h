// An owning, zero-terminated string of wide characters that reports
// allocation failure instead of throwing: the library is built without
// exceptions.
#pragma once

#include <cstddef>

namespace vistrel {

class WideString {
 public:
  WideString() = default;
  WideString(WideString&& other) noexcept;
  WideString& operator=(WideString&& other) noexcept;
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;
  ~WideString();

  // Each returns false when the memory cannot be had, leaving the string as
  // it was. resize keeps the characters that fit and makes new ones zero
  // (shrinking keeps the memory and cannot fail);
  // the text given to assign and append must not lie in this string.
  bool resize(size_t length);
  bool assign(const wchar_t* text, size_t length);
  bool append(const wchar_t* text, size_t length);
  void swap(WideString& other) noexcept;

  // Room for size() characters and the terminating zero; null while empty.
  wchar_t* data() { return text_; }
  // Never null: "" while empty.
  const wchar_t* c_str() const { return text_ ? text_ : L""; }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  wchar_t* text_ = nullptr;
  size_t length_ = 0;
};

}  // namespace vistrel
