// An independent model of the plug-in's view arithmetic, for comparing bit
// patterns. Each single-precision operation is carried out in double and
// rounded to float once; for +, -, * and / of floats that gives exactly the
// correctly rounded single-precision result (double has more than twice
// float's precision), so this does not depend on how the compiler emits
// float code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace vistrel_test::reference {

inline float Add(float a, float b) { return static_cast<float>(static_cast<double>(a) + b); }
inline float Sub(float a, float b) { return static_cast<float>(static_cast<double>(a) - b); }
inline float Mul(float a, float b) { return static_cast<float>(static_cast<double>(a) * b); }
inline float Div(float a, float b) { return static_cast<float>(static_cast<double>(a) / b); }
inline float FromUnsigned(uint32_t n) { return static_cast<float>(static_cast<double>(n)); }
inline float FromSigned(int32_t n) { return static_cast<float>(static_cast<double>(n)); }

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

struct View {
  uint32_t sourceWidth = 0, sourceHeight = 0;
  uint32_t targetWidth = 0, targetHeight = 0;
  float zoom = 0.0f;
  int32_t lastX = 0, lastY = 0;
  float panX = 0.0f, panY = 0.0f;
  float shaderParameter = 0.0f;
};

// The projection's x and y scale for the current state.
inline void Scales(const View& v, float& sx, float& sy) {
  const float t = Div(FromUnsigned(v.targetWidth), FromUnsigned(v.targetHeight));
  const float s = Div(FromUnsigned(v.sourceWidth), FromUnsigned(v.sourceHeight));
  if (s > t) {
    sx = v.zoom;
    sy = Mul(v.zoom, Div(Div(FromUnsigned(v.sourceHeight), FromUnsigned(v.sourceWidth)), Div(1.0f, t)));
  } else {
    sx = Mul(v.zoom, Div(s, t));
    sy = v.zoom;
  }
}

// SetViewParams; an axis whose dragged pan would be NaN keeps its value, and a
// negative pan limit counts as +0.
inline void SetViewParams(View& v, float zoom, int32_t x, int32_t y, int32_t dragState,
                          float shaderParameter) {
  v.zoom = zoom;
  if (dragState == 1) {
    const float s = Div(FromUnsigned(v.sourceWidth), FromUnsigned(v.sourceHeight));
    const float w = FromUnsigned(v.targetWidth);
    const float h = FromUnsigned(v.targetHeight);
    const float t = Div(w, h);
    const float r = Div(t, s);
    const bool wider = t >= s;
    const float fx = wider ? r : 1.0f;
    const float fy = wider ? 1.0f : Div(1.0f, r);
    // Previous minus current, modulo 2^32, read as signed.
    const int64_t wrappedX = (static_cast<int64_t>(v.lastX) - x) & 0xFFFFFFFFLL;
    const int64_t wrappedY = (static_cast<int64_t>(v.lastY) - y) & 0xFFFFFFFFLL;
    const float dx = FromSigned(static_cast<int32_t>(wrappedX >= 0x80000000LL ? wrappedX - 0x100000000LL : wrappedX));
    const float dy = FromSigned(static_cast<int32_t>(wrappedY >= 0x80000000LL ? wrappedY - 0x100000000LL : wrappedY));
    const float px = Add(Div(Mul(Mul(Div(dx, w), fx), 2.0f), zoom), v.panX);
    const float py = Add(Div(Mul(Mul(Div(dy, h), fy), 2.0f), zoom), v.panY);
    if (!std::isnan(px)) v.panX = px;
    if (!std::isnan(py)) v.panY = py;
  }
  v.lastX = x;
  v.lastY = y;
  float limit = Mul(Sub(zoom, 1.0f), Div(1.0f, zoom));
  if (limit < 0.0f) limit = 0.0f;
  const float lower = -limit;
  for (float* pan : {&v.panX, &v.panY}) {
    if (*pan > limit) {
      *pan = limit;
    } else if (lower > *pan) {
      *pan = lower;
    }
  }
  v.shaderParameter = shaderParameter;
}

// The 52 words of the record the plug-in uploads for state `v`.
inline void Record(const View& v, uint32_t (&words)[52]) {
  float sx, sy;
  Scales(v, sx, sy);
  const float blocks[48] = {
      1, 0, 0, v.panX, 0, 1, 0, v.panY, 0, 0, 1, 0, 0, 0, 0, 1,  // world
      -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1,          // view
      sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1, -0.0f, 0, 0, -1, 0,    // projection
  };
  for (int i = 0; i < 48; ++i) words[i] = Bits(blocks[i]);
  words[48] = 0;
  words[49] = Bits(v.shaderParameter);
  words[50] = 0;
  words[51] = 0;
}

}  // namespace vistrel_test::reference
