#include "MipChain.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Scene.h"

namespace vistrel_view {
namespace {

// A texel as the averages take it: colour premultiplied by alpha, then alpha,
// each in [0, 1] and unrounded. The four channels go through one SSE register
// together, each lane computed in the same order as the others, so a texel's
// value does not depend on how many are made at once.
struct Texel {
  float channels[4];
};

// 8-bit values as the averages take them, looked up rather than computed
// for each of the many texels of a large image.
struct ValueTables {
  float colour[256];  // light, or stored values over 255
  float alpha[256];

  explicit ValueTables(Filtering filtering) {
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<uint8_t>(value);
      colour[value] = filtering == Filtering::kLinearLight ? SrgbToLinear(byte) : value / 255.0f;
      alpha[value] = value / 255.0f;
    }
  }
};

// Colour times alpha, and alpha (as 1 x alpha, which is alpha exactly).
__m128 ReadTexel(const uint8_t* rgba, const ValueTables& tables) {
  const __m128 colour = _mm_setr_ps(tables.colour[rgba[0]], tables.colour[rgba[1]], tables.colour[rgba[2]], 1.0f);
  return _mm_mul_ps(colour, _mm_set1_ps(tables.alpha[rgba[3]]));
}

uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// LinearToSrgb's code for each light value, found with one comparison. That
// function is monotonic, so a value's code is the number of halfway points
// (the least light of each code above 0) at or below it. Light is cut into
// buckets by the top bits of its float, each narrow enough to hold at most one
// halfway point: the count below the bucket comes from a table, and one
// comparison with the halfway point after it finishes the count.
class SrgbEncoder {
 public:
  SrgbEncoder() {
    // The least float that LinearToSrgb encodes as code + 1 or higher, by
    // bisection over the bits of the floats in [0, 1], which order as the
    // floats do.
    for (int code = 0; code < 255; ++code) {
      uint32_t low = 0;
      uint32_t high = BitsOf(1.0f);
      while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (LinearToSrgb(FloatOf(middle)) > code) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      halfways_[code] = FloatOf(low);
    }
    halfways_[255] = FloatOf(BitsOf(1.0f) + 1);  // none: above every value that comes here
    firstBits_ = BitsOf(halfways_[0]);
    oneCode_ = LinearToSrgb(1.0f);
    // The widest buckets that hold at most one halfway point each.
    shift_ = 23;
    while (shift_ > 0 && !OneHalfwayAtMostPerBucket()) --shift_;
    start_.resize(((BitsOf(1.0f) - firstBits_) >> shift_) + 1);
    int code = 0;
    for (uint32_t bucket = 0; bucket < start_.size(); ++bucket) {
      while (code < 255 && BitsOf(halfways_[code]) < firstBits_ + (bucket << shift_)) ++code;
      start_[bucket] = static_cast<uint8_t>(code);
    }
  }

  uint8_t Encode(float linear) const {
    // As signed, so that -0 counts as below the first halfway point.
    const auto bits = static_cast<int32_t>(BitsOf(linear));
    if (bits < static_cast<int32_t>(firstBits_)) return 0;
    if (bits >= static_cast<int32_t>(BitsOf(1.0f))) return oneCode_;
    const uint8_t code = start_[(static_cast<uint32_t>(bits) - firstBits_) >> shift_];
    return static_cast<uint8_t>(code + (linear >= halfways_[code] ? 1 : 0));
  }

 private:
  bool OneHalfwayAtMostPerBucket() const {
    for (int code = 0; code + 1 < 255; ++code) {
      if ((BitsOf(halfways_[code]) - firstBits_) >> shift_ == (BitsOf(halfways_[code + 1]) - firstBits_) >> shift_) {
        return false;
      }
    }
    return true;
  }

  float halfways_[256];
  uint32_t firstBits_;
  uint8_t oneCode_;
  uint32_t shift_;
  std::vector<uint8_t> start_;
};

// lround(clamp(value, 0, 1) x 255) in each lane: for v >= 0 the whole part,
// plus 1 when the rest (exact, v being below 2^23) is at least one half, which
// is rounding half away from zero.
__m128i RoundToBytes(__m128 values) {
  const __m128 clamped = _mm_min_ps(_mm_max_ps(values, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128 scaled = _mm_mul_ps(clamped, _mm_set1_ps(255.0f));
  const __m128i whole = _mm_cvttps_epi32(scaled);
  const __m128 rest = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
  const __m128i up = _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f))), _mm_set1_epi32(1));
  return _mm_add_epi32(whole, up);
}

// The texel rounded to 8 bits: its colour as LinearToSrgb encodes it, or as
// stored values; its alpha as a stored value.
void WriteTexel(__m128 texel, Filtering filtering, const SrgbEncoder& encoder, uint8_t* rgba) {
  const __m128i bytes = RoundToBytes(texel);
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
  const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
  std::memcpy(rgba, &word, 4);
  if (filtering == Filtering::kLinearLight) {
    float colour[4];
    _mm_storeu_ps(colour, texel);
    for (int c = 0; c < 3; ++c) rgba[c] = encoder.Encode(colour[c]);
  }
}

// The texels of a level above that one texel of the level below averages,
// along one axis.
struct Taps {
  uint32_t first;
  uint32_t count;
  float weights[3];
};

Taps TapsFor(uint32_t sizeAbove, uint32_t index) {
  if (sizeAbove == 1) return {0, 1, {1.0f, 0.0f, 0.0f}};
  if (sizeAbove % 2 == 0) return {2 * index, 2, {0.5f, 0.5f, 0.0f}};
  const float m = static_cast<float>(sizeAbove / 2);
  const float n = static_cast<float>(sizeAbove);
  const float i = static_cast<float>(index);
  return {2 * index, 3, {(m - i) / n, m / n, (i + 1.0f) / n}};
}

// The level above, read a texel at a time: the image's 8-bit texels, or the
// unrounded level made last.
struct ImageAbove {
  const uint8_t* rgba;
  uint32_t width;
  const ValueTables* tables;
  __m128 operator()(uint32_t x, uint32_t y) const { return ReadTexel(&rgba[(size_t{y} * width + x) * 4], *tables); }
};

struct LevelAbove {
  const Texel* texels;  // row firstRow at [0]
  uint32_t width;
  uint32_t firstRow;
  __m128 operator()(uint32_t x, uint32_t y) const {
    return _mm_loadu_ps(texels[size_t{y - firstRow} * width + x].channels);
  }
};

// Where AverageRows puts the rows it makes: unrounded, for the level below
// them, and rounded to the level's bytes, these only for the rows from
// roundedFirst to roundedEnd - 1.
struct RowsOut {
  Texel* unrounded;  // row unroundedFirst at [0]; nullptr for none
  uint32_t unroundedFirst;
  uint8_t* rgba;  // the level's bytes, row 0 first
  uint32_t roundedFirst;
  uint32_t roundedEnd;
};

// Rows [firstRow, endRow) of the level below a width x height level: each
// texel the sum over its taps, rows outer and columns inner, of the weight
// times the texel above, the weight a product of the row's and the column's.
template <class Above>
void AverageRows(uint32_t width, uint32_t height, const Above& above, const Taps* columns, uint32_t firstRow,
                 uint32_t endRow, Filtering filtering, const SrgbEncoder& encoder, const RowsOut& out) {
  const uint32_t widthBelow = std::max(1u, width / 2);
  const __m128 quarter = _mm_set1_ps(0.25f);  // 0.5 x 0.5, the weight of each of a 2 x 2 block
  for (uint32_t y = firstRow; y < endRow; ++y) {
    const Taps row = TapsFor(height, y);
    Texel* unrounded = out.unrounded ? out.unrounded + size_t{y - out.unroundedFirst} * widthBelow : nullptr;
    uint8_t* rgba = y >= out.roundedFirst && y < out.roundedEnd ? out.rgba + size_t{y} * widthBelow * 4 : nullptr;
    for (uint32_t x = 0; x < widthBelow; ++x) {
      const Taps& column = columns[x];
      __m128 sum;
      if (row.count == 2 && column.count == 2) {
        const uint32_t left = column.first;
        const uint32_t top = row.first;
        sum = _mm_mul_ps(quarter, above(left, top));
        sum = _mm_add_ps(sum, _mm_mul_ps(quarter, above(left + 1, top)));
        sum = _mm_add_ps(sum, _mm_mul_ps(quarter, above(left, top + 1)));
        sum = _mm_add_ps(sum, _mm_mul_ps(quarter, above(left + 1, top + 1)));
      } else {
        sum = _mm_setzero_ps();
        for (uint32_t j = 0; j < row.count; ++j) {
          for (uint32_t i = 0; i < column.count; ++i) {
            const __m128 weight = _mm_set1_ps(row.weights[j] * column.weights[i]);
            sum = _mm_add_ps(sum, _mm_mul_ps(weight, above(column.first + i, row.first + j)));
          }
        }
      }
      if (unrounded) _mm_storeu_ps(unrounded[x].channels, sum);
      if (rgba) WriteTexel(sum, filtering, encoder, rgba + size_t{x} * 4);
    }
  }
}

// Below this many texels of level 1 the chain is made on the calling thread
// alone, and a level below this many in one piece.
constexpr size_t kTexelsForThreads = 1 << 16;
constexpr uint32_t kMaxThreads = 8;  // by default
// The most rows of a band: levels 1 and 2 are made together a band of level
// 2's rows at a time, the rows of level 1 under them kept by its thread.
constexpr uint32_t kMaxBandRows = 32;

// Threads kept for the making of one chain: a level's rows are taken in bands
// by all of them and the calling thread, and Run returns once every band is
// made, so a level starts only after the one above is complete.
class BandWorkers {
 public:
  using Work = std::function<void(uint32_t first, uint32_t end, uint32_t worker)>;

  // With `threads` - 1 helpers; fewer if the system gives no more.
  explicit BandWorkers(uint32_t threads) {
    try {
      for (uint32_t i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { Serve(i); });
    } catch (const std::system_error&) {
      // The ones made do the work.
    }
  }
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;
  ~BandWorkers() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  // This thread is worker 0, the helpers 1 and up.
  uint32_t threads() const { return static_cast<uint32_t>(helpers_.size()) + 1; }

  // Calls work(first, end, worker) over bands of rows that together cover
  // [0, rows) once each: in bands of at most kMaxBandRows, or, with `inOne`,
  // once for all rows on this thread.
  void Run(uint32_t rows, bool inOne, const Work& work) {
    if (inOne) {
      work(0, rows, 0);
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      work_ = &work;
      rows_ = rows;
      // Four bands a thread at least, taken in turn, so that a thread slowed
      // by another program does not hold up the rest.
      bandRows_ = std::clamp(rows / (threads() * 4), 1u, kMaxBandRows);
      nextBand_ = 0;
      unfinished_ = helpers_.size();
      ++generation_;
    }
    wake_.notify_all();
    TakeBands(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return unfinished_ == 0; });
  }

 private:
  void TakeBands(uint32_t worker) {
    for (uint32_t first; (first = nextBand_.fetch_add(1) * bandRows_) < rows_;) {
      (*work_)(first, std::min(rows_, first + bandRows_), worker);
    }
  }

  void Serve(uint32_t worker) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      TakeBands(worker);
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--unfinished_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stopping_ = false;
  uint64_t generation_ = 0;  // one more for each Run
  size_t unfinished_ = 0;    // helpers not yet through this Run's bands
  const Work* work_ = nullptr;
  uint32_t rows_ = 0;
  uint32_t bandRows_ = 1;
  std::atomic<uint32_t> nextBand_{0};
};

std::vector<Taps> ColumnTaps(uint32_t widthAbove) {
  std::vector<Taps> columns(std::max(1u, widthAbove / 2));
  for (uint32_t x = 0; x < columns.size(); ++x) columns[x] = TapsFor(widthAbove, x);
  return columns;
}

// Uninitialised storage (new Texel[], not a vector): each texel is written
// before it is read, and the pages are first touched by the threads that fill
// them rather than all by this one.
std::unique_ptr<Texel[]> TexelStorage(size_t texels) { return std::unique_ptr<Texel[]>(new Texel[texels]); }

}  // namespace

uint32_t MipLevelCount(uint32_t width, uint32_t height) {
  uint32_t count = 1;
  for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

MipChain BuildLowerMipLevels(const Image& image, Filtering filtering, uint32_t maxThreads) {
  MipChain chain;
  uint32_t width = image.width;
  uint32_t height = image.height;
  size_t bytes = 0;
  for (uint32_t level = 1; level < MipLevelCount(image.width, image.height); ++level) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    chain.levels.push_back({width, height, bytes});
    bytes += size_t{width} * height * 4;
  }
  if (chain.levels.empty()) return chain;
  chain.rgba.resize(bytes);

  const ValueTables tables(filtering);
  const SrgbEncoder encoder;
  const auto texelsOf = [&](size_t level) {
    return level < chain.levels.size() ? size_t{chain.levels[level].width} * chain.levels[level].height : 0;
  };
  const auto bytesOf = [&](size_t level) { return &chain.rgba[chain.levels[level].offset]; };
  const bool inOne = texelsOf(0) < kTexelsForThreads;
  const uint32_t threads = maxThreads != 0 ? maxThreads : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  BandWorkers workers(inOne ? 1u : threads);
  const ImageAbove imageAbove{image.rgba.data(), image.width, &tables};
  const std::vector<Taps> columns1 = ColumnTaps(image.width);
  const MipChain::Level& level1 = chain.levels[0];

  // The unrounded levels from 2 down, each made over the one above: level 2
  // into `even`, 3 into `odd`, 4 into `even` again, and so on, so that no
  // thread writes where another still reads.
  const std::unique_ptr<Texel[]> even = TexelStorage(chain.levels.size() > 2 ? texelsOf(1) : 0);
  const std::unique_ptr<Texel[]> odd = TexelStorage(chain.levels.size() > 3 ? texelsOf(2) : 0);
  if (chain.levels.size() == 1) {
    workers.Run(level1.height, inOne, [&](uint32_t first, uint32_t end, uint32_t) {
      AverageRows(image.width, image.height, imageAbove, columns1.data(), first, end, filtering, encoder,
                  {nullptr, 0, bytesOf(0), first, end});
    });
    return chain;
  }

  // Levels 1 and 2 together, in bands of level 2's rows: each band makes the
  // rows of level 1 that it averages into its thread's scratch rows, and
  // rounds those of them that lie over it (where bands share a row of an odd
  // height, both make it, the same, and one rounds it).
  const MipChain::Level& level2 = chain.levels[1];
  const uint32_t scratchRows = inOne ? level1.height : std::min(level1.height, 2 * kMaxBandRows + 1);
  const std::unique_ptr<Texel[]> scratch = TexelStorage(size_t{workers.threads()} * scratchRows * level1.width);
  const std::vector<Taps> columns2 = ColumnTaps(level1.width);
  workers.Run(level2.height, inOne, [&](uint32_t first, uint32_t end, uint32_t worker) {
    const uint32_t above = TapsFor(level1.height, first).first;
    const Taps last = TapsFor(level1.height, end - 1);
    const uint32_t aboveEnd = last.first + last.count;
    const uint32_t roundedEnd = end == level2.height ? level1.height : TapsFor(level1.height, end).first;
    Texel* rows = scratch.get() + size_t{worker} * scratchRows * level1.width;
    AverageRows(image.width, image.height, imageAbove, columns1.data(), above, aboveEnd, filtering, encoder,
                {rows, above, bytesOf(0), above, roundedEnd});
    AverageRows(level1.width, level1.height, LevelAbove{rows, level1.width, above}, columns2.data(), first, end,
                filtering, encoder, {chain.levels.size() > 2 ? even.get() : nullptr, 0, bytesOf(1), first, end});
  });

  // The levels below, each over the unrounded one above.
  for (size_t level = 2; level < chain.levels.size(); ++level) {
    const MipChain::Level& made = chain.levels[level];
    const MipChain::Level& madeAbove = chain.levels[level - 1];
    const std::vector<Taps> columns = ColumnTaps(madeAbove.width);
    const LevelAbove above{level % 2 == 0 ? even.get() : odd.get(), madeAbove.width, 0};
    Texel* below = level + 1 == chain.levels.size() ? nullptr : (level % 2 == 0 ? odd.get() : even.get());
    workers.Run(made.height, texelsOf(level) < kTexelsForThreads, [&](uint32_t first, uint32_t end, uint32_t) {
      AverageRows(madeAbove.width, madeAbove.height, above, columns.data(), first, end, filtering, encoder,
                  {below, 0, bytesOf(level), first, end});
    });
  }
  return chain;
}

void PremultiplyAlpha(Image& image, Filtering filtering) {
  const ValueTables tables(filtering);
  const SrgbEncoder encoder;
  for (size_t pixel = 0; pixel < size_t{image.width} * image.height; ++pixel) {
    uint8_t* rgba = &image.rgba[pixel * 4];
    if (rgba[3] != 255) WriteTexel(ReadTexel(rgba, tables), filtering, encoder, rgba);
  }
}

}  // namespace vistrel_view
