#include "containers/WideString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vistrel {

WideString::WideString(WideString&& other) noexcept { swap(other); }

WideString& WideString::operator=(WideString&& other) noexcept {
  WideString taken;
  taken.swap(other);
  swap(taken);
  return *this;
}

// Frees only memory it holds: its frees match its allocations one for one.
WideString::~WideString() {
  if (text_ != nullptr) std::free(text_);
}

bool WideString::resize(size_t length) {
  if (length <= length_) {
    if (text_ != nullptr) text_[length] = L'\0';
    length_ = length;
    return true;
  }
  // The terminating zero too, and no size that wraps around.
  if (length >= SIZE_MAX / sizeof(wchar_t)) return false;
  auto* const text = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
  if (text == nullptr) return false;
  if (length_ != 0) std::memcpy(text, text_, length_ * sizeof(wchar_t));
  std::memset(text + length_, 0, (length + 1 - length_) * sizeof(wchar_t));
  if (text_ != nullptr) std::free(text_);
  text_ = text;
  length_ = length;
  return true;
}

bool WideString::assign(const wchar_t* text, size_t length) {
  WideString result;
  if (!result.append(text, length)) return false;
  swap(result);
  return true;
}

bool WideString::append(const wchar_t* text, size_t length) {
  if (length == 0) return true;
  if (length > SIZE_MAX / sizeof(wchar_t) - length_) return false;
  const size_t start = length_;
  if (!resize(start + length)) return false;
  std::memcpy(text_ + start, text, length * sizeof(wchar_t));
  return true;
}

void WideString::swap(WideString& other) noexcept {
  wchar_t* const text = text_;
  const size_t length = length_;
  text_ = other.text_;
  length_ = other.length_;
  other.text_ = text;
  other.length_ = length;
}

}  // namespace vistrel
