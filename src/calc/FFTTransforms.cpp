#include "calc/FFT.h"

#include <array>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/AlwaysInline.h"

namespace velmora {

namespace {

// The small kernels below are inlined into the level loops whatever the
// compiler's size heuristics say: a call per butterfly would cost more than
// the butterfly (bench_fft BM_FFT).

// sin(x) for 0 <= x <= pi by its Taylor series, evaluated by the compiler so
// that each block size carries its recurrence constants as literals.
constexpr double ConstSin(double x) {
  double term = x;
  double sum = x;
  const double x2 = x * x;
  for (int k = 1; k < 40; ++k) {
    term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

// The twiddle factors w_M^k = e^(-2 pi i k / M), k = 0 .. M/2-1, of block size
// M = 2^L as the trigonometric recurrence gives them: w starts at 1 and
// advances with the block's fixed constants wpr = -2 sin^2(pi/M) and
// wpi = -sin(2 pi/M). Interleaved real, imaginary.
template <unsigned L>
std::vector<double> RecurrenceTwiddles() {
  constexpr unsigned long M = 1UL << L;
  constexpr double s = ConstSin(std::numbers::pi / static_cast<double>(M));
  constexpr double wpr = -2 * s * s;
  constexpr double wpi = -ConstSin(2 * std::numbers::pi / static_cast<double>(M));
  std::vector<double> t(M);
  double wr = 1;
  double wi = 0;
  for (unsigned long i = 0; i < M; i += 2) {
    t[i] = wr;
    t[i + 1] = wi;
    const double wtemp = wr;
    wr += wr * wpr - wi * wpi;
    wi += wi * wpr + wtemp * wpi;
  }
  return t;
}

// Two doubles in one SSE2 register (any target GCC supports); one complex
// value, real part first.
using V2 = double __attribute__((vector_size(16)));
using V2Mask = long long __attribute__((vector_size(16)));

VM_ALWAYS_INLINE V2 Load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

VM_ALWAYS_INLINE void Store(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }

// A load from the twiddle tables, which are 16-byte aligned (std::vector's
// storage, from operator new), so that the compiler can take it straight
// into the arithmetic instruction.
using V2Table = double __attribute__((vector_size(16), __may_alias__));
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= sizeof(V2Table),
              "twiddle tables must be 16-byte aligned");

VM_ALWAYS_INLINE V2 LoadTwiddle(const double* p) { return *reinterpret_cast<const V2Table*>(p); }

VM_ALWAYS_INLINE V2 SwapHalves(V2 v) { return __builtin_shufflevector(v, v, 1, 0); }

// (re, im) -> (im, -re): multiplication by -i, exact (a swap and a sign flip).
VM_ALWAYS_INLINE V2 TimesMinusI(V2 v) {
  constexpr V2Mask kSignOfSecond{0, std::numeric_limits<long long>::min()};
  return reinterpret_cast<V2>(reinterpret_cast<V2Mask>(SwapHalves(v)) ^ kSignOfSecond);
}

// x * w = (xr wr - xi wi, xi wr + xr wi): the same products and sums as the
// scalar complex product (a - b is a + (-b), and addition commutes exactly).
VM_ALWAYS_INLINE V2 Mul(V2 x, const double* w) {
  return x * LoadTwiddle(w) + SwapHalves(x) * LoadTwiddle(w + 2);
}

// w_M^m for 0 <= m < M from the recurrence table of block size M, which
// holds the first half turn: beyond it, w_M^m = -w_M^(m - M/2). Part 0 is
// the real part, 1 the imaginary part.
double Factor(const std::vector<double>& table, unsigned long m, unsigned part) {
  const unsigned long halfTurn = table.size() / 2;
  return m < halfTurn ? table[2 * m + part] : -table[2 * (m - halfTurn) + part];
}

// In a level of radix R (4 or 8) the R-th j of a block holds the transform of
// the values whose index is r(j) modulo R, r the reversal of log2 R bits (the
// input was put in bit-reversed order), so it is multiplied by w_M^(r(j) k).
constexpr unsigned kReversed4[4] = {0, 2, 1, 3};
constexpr unsigned kReversed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The twiddles of a level of radix R and block size M = 2^L for paired
// values: for each even k < M/R and j = 1 .. R-1, the factors w_M^(r(j) k)
// of k and k + 1 as (wr k, wr k+1, wi k, wi k+1); all from the kept
// recurrence table of block size M. Built once per level.
template <unsigned L, unsigned R>
const double* PairedTwiddles() {
  static_assert((R == 4 || R == 8) && (1UL << L) / R >= 2,
                "a paired level needs two butterflies per block");
  static const std::vector<double> table = [] {
    constexpr unsigned long count = (1UL << L) / R;
    const std::vector<double> full = RecurrenceTwiddles<L>();
    std::vector<double> t(4 * (R - 1) * count / 2);
    double* out = t.data();
    for (unsigned long k = 0; k < count; k += 2) {
      for (unsigned j = 1; j < R; ++j, out += 4) {
        const unsigned r = R == 4 ? kReversed4[j] : kReversed8[j];
        out[0] = Factor(full, r * k, 0);
        out[1] = Factor(full, r * (k + 1), 0);
        out[2] = Factor(full, r * k, 1);
        out[3] = Factor(full, r * (k + 1), 1);
      }
    }
    return t;
  }();
  return table.data();
}

// The twiddles of the 16-value level of the first stages, interleaved values:
// for k = 0 .. 3 and j = 1 .. 3 the factor w_16^(r(j) k) as (wr, wr, -wi, wi),
// the form Mul takes.
const double* FirstStageTwiddles16() {
  static const std::vector<double> table = [] {
    const std::vector<double> full = RecurrenceTwiddles<4>();
    std::vector<double> t;
    for (unsigned long k = 0; k < 4; ++k) {
      for (unsigned j = 1; j < 4; ++j) {
        const double wr = Factor(full, kReversed4[j] * k, 0);
        const double wi = Factor(full, kReversed4[j] * k, 1);
        t.insert(t.end(), {wr, wr, -wi, wi});
      }
    }
    return t;
  }();
  return table.data();
}

// The radix-4 butterfly: the two radix-2 stages of block sizes M/2 and M
// done at once on the values a, b, c, d at k, k + M/4, k + M/2, k + 3M/4 of a
// block whose quarters are already transformed; b, c and d come multiplied by
// w^2k, w^k and w^3k. The results go back to the same four places.
VM_ALWAYS_INLINE void Radix4(V2& a, V2& b, V2& c, V2& d) {
  const V2 s0 = a + b;
  const V2 s1 = a - b;
  const V2 s2 = c + d;
  const V2 s3 = TimesMinusI(c - d);
  a = s0 + s2;
  b = s1 + s3;
  c = s0 - s2;
  d = s1 - s3;
}

// After the first stages the values are kept in pairs, (re k, re k+1, im k,
// im k+1) for even k, so that two butterflies run side by side in the
// vectors without any shuffling: the same four doubles as interleaved, in
// another order. The last level writes them interleaved again.
struct Pair {
  V2 re;
  V2 im;
};

VM_ALWAYS_INLINE Pair LoadPair(const double* p) { return {Load(p), Load(p + 2)}; }

VM_ALWAYS_INLINE void StorePair(double* p, const Pair& v) {
  Store(p, v.re);
  Store(p + 2, v.im);
}

VM_ALWAYS_INLINE void StoreInterleaved(double* p, const Pair& v) {
  Store(p, __builtin_shufflevector(v.re, v.im, 0, 2));
  Store(p + 2, __builtin_shufflevector(v.re, v.im, 1, 3));
}

// Two interleaved values (re, im) as a pair.
VM_ALWAYS_INLINE Pair ToPair(V2 first, V2 second) {
  return {__builtin_shufflevector(first, second, 0, 2),
          __builtin_shufflevector(first, second, 1, 3)};
}

// x * w with w as (wr k, wr k+1, wi k, wi k+1): the scalar complex product's
// operations, two at a time.
VM_ALWAYS_INLINE Pair MulPair(const Pair& x, const double* w) {
  const V2 wr = LoadTwiddle(w);
  const V2 wi = LoadTwiddle(w + 2);
  return {x.re * wr - x.im * wi, x.re * wi + x.im * wr};
}

// Radix4 on two butterflies side by side; the multiplication by -i is the
// exchange of real and imaginary parts in the last two sums.
VM_ALWAYS_INLINE void Radix4(Pair& a, Pair& b, Pair& c, Pair& d) {
  const Pair s0{a.re + b.re, a.im + b.im};
  const Pair s1{a.re - b.re, a.im - b.im};
  const Pair s2{c.re + d.re, c.im + d.im};
  const Pair s3{c.re - d.re, c.im - d.im};
  a = {s0.re + s2.re, s0.im + s2.im};
  b = {s1.re + s3.im, s1.im - s3.re};
  c = {s0.re - s2.re, s0.im - s2.im};
  d = {s1.re - s3.im, s1.im + s3.re};
}

// Radix-4 level L >= 5 on `blocks` consecutive blocks of 2^L paired values; the last
// level leaves them interleaved.
template <unsigned L, bool Last>
void Radix4Level(double* data, unsigned long blocks) {
  constexpr unsigned long Q = (1UL << L) / 4;
  const double* const twiddles = PairedTwiddles<L, 4>();
  for (unsigned long blk = 0; blk < blocks; ++blk, data += 8 * Q) {
    const double* w = twiddles;
    for (unsigned long k = 0; k < Q; k += 2, w += 12) {
      double* p0 = data + 2 * k;
      double* p1 = p0 + 2 * Q;
      double* p2 = p1 + 2 * Q;
      double* p3 = p2 + 2 * Q;
      Pair a = LoadPair(p0);
      Pair b = MulPair(LoadPair(p1), w);
      Pair c = MulPair(LoadPair(p2), w + 4);
      Pair d = MulPair(LoadPair(p3), w + 8);
      Radix4(a, b, c, d);
      if constexpr (Last) {
        StoreInterleaved(p0, a);
        StoreInterleaved(p1, b);
        StoreInterleaved(p2, c);
        StoreInterleaved(p3, d);
      } else {
        StorePair(p0, a);
        StorePair(p1, b);
        StorePair(p2, c);
        StorePair(p3, d);
      }
    }
  }
}

VM_ALWAYS_INLINE Pair Sum(const Pair& a, const Pair& b) { return {a.re + b.re, a.im + b.im}; }
VM_ALWAYS_INLINE Pair Difference(const Pair& a, const Pair& b) {
  return {a.re - b.re, a.im - b.im};
}

// The 8-point transform of eight pairs in bit-reversed order, by three
// radix-2 stages with the exact factors 1, -i and (+-1 - i)/sqrt 2, results
// in natural order.
VM_ALWAYS_INLINE void Dft8(Pair* x) {
  constexpr double c = 0.7071067811865476;  // sqrt(1/2)
#pragma GCC unroll 4
  for (unsigned i = 0; i < 8; i += 2) {
    const Pair a = x[i];
    x[i] = Sum(a, x[i + 1]);
    x[i + 1] = Difference(a, x[i + 1]);
  }
#pragma GCC unroll 2
  for (unsigned i = 0; i < 8; i += 4) {
    const Pair a = x[i];
    x[i] = Sum(a, x[i + 2]);
    x[i + 2] = Difference(a, x[i + 2]);
    const Pair b = x[i + 1];
    const Pair t = x[i + 3];  // times -i: (t.im, -t.re)
    x[i + 1] = {b.re + t.im, b.im - t.re};
    x[i + 3] = {b.re - t.im, b.im + t.re};
  }
  const Pair t1{c * (x[5].re + x[5].im), c * (x[5].im - x[5].re)};   // (1 - i)/sqrt 2
  const Pair t3{c * (x[7].im - x[7].re), -c * (x[7].re + x[7].im)};  // (-1 - i)/sqrt 2
  const Pair a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
  const Pair t2 = x[6];
  x[0] = Sum(a0, x[4]);
  x[4] = Difference(a0, x[4]);
  x[1] = Sum(a1, t1);
  x[5] = Difference(a1, t1);
  x[2] = {a2.re + t2.im, a2.im - t2.re};
  x[6] = {a2.re - t2.im, a2.im + t2.re};
  x[3] = Sum(a3, t3);
  x[7] = Difference(a3, t3);
}

// Radix-8 level L >= 4 on `blocks` consecutive blocks of 2^L paired values:
// three radix-2 stages at once; the last level leaves the values interleaved.
template <unsigned L, bool Last>
void Radix8Level(double* data, unsigned long blocks) {
  constexpr unsigned long E = (1UL << L) / 8;
  const double* const twiddles = PairedTwiddles<L, 8>();
  for (unsigned long blk = 0; blk < blocks; ++blk, data += 16 * E) {
    const double* w = twiddles;
    for (unsigned long k = 0; k < E; k += 2, w += 28) {
      double* p = data + 2 * k;
      Pair x[8];
      x[0] = LoadPair(p);
#pragma GCC unroll 8
      for (unsigned j = 1; j < 8; ++j) x[j] = MulPair(LoadPair(p + 2 * j * E), w + 4 * (j - 1));
      Dft8(x);
#pragma GCC unroll 8
      for (unsigned q = 0; q < 8; ++q) {
        if constexpr (Last) {
          StoreInterleaved(p + 2 * q * E, x[q]);
        } else {
          StorePair(p + 2 * q * E, x[q]);
        }
      }
    }
  }
}

// The 8-point transform of eight interleaved values in bit-reversed order,
// by three radix-2 stages with the exact factors 1, -i and (+-1 - i)/sqrt 2.
VM_ALWAYS_INLINE void Dft8(V2* x) {
  const V2 c{0.7071067811865476, 0.7071067811865476};  // sqrt(1/2)
#pragma GCC unroll 4
  for (unsigned i = 0; i < 8; i += 2) {
    const V2 a = x[i];
    x[i] = a + x[i + 1];
    x[i + 1] = a - x[i + 1];
  }
#pragma GCC unroll 2
  for (unsigned i = 0; i < 8; i += 4) {
    const V2 a = x[i];
    x[i] = a + x[i + 2];
    x[i + 2] = a - x[i + 2];
    const V2 b = x[i + 1];
    const V2 t = TimesMinusI(x[i + 3]);
    x[i + 1] = b + t;
    x[i + 3] = b - t;
  }
  const V2 t1 = c * (x[5] + TimesMinusI(x[5]));  // (1 - i)/sqrt 2
  const V2 t2 = TimesMinusI(x[6]);
  const V2 t3 = c * (TimesMinusI(x[7]) - x[7]);  // (-1 - i)/sqrt 2
  const V2 a0 = x[0], a1 = x[1], a2 = x[2], a3 = x[3];
  x[0] = a0 + x[4];
  x[4] = a0 - x[4];
  x[1] = a1 + t1;
  x[5] = a1 - t1;
  x[2] = a2 + t2;
  x[6] = a2 - t2;
  x[3] = a3 + t3;
  x[7] = a3 - t3;
}

// The first F stages of a block of 2^F values held in registers (F <= 4):
// F = 1 and 2 need no twiddles, 3 is the 8-point transform, 4 the 4-value
// level then that of 16-value blocks, whose twiddles w16 come from
// FirstStageTwiddles16 (the factor 1 at k = 0 is not multiplied).
template <unsigned F>
VM_ALWAYS_INLINE void FirstStages(V2* v, [[maybe_unused]] const double* w16) {
  if constexpr (F == 1) {
    const V2 a = v[0];
    v[0] = a + v[1];
    v[1] = a - v[1];
  } else if constexpr (F == 2) {
    Radix4(v[0], v[1], v[2], v[3]);
  } else if constexpr (F == 3) {
    Dft8(v);
  } else {
    static_assert(F == 4, "at most four stages in registers");
#pragma GCC unroll 4
    for (unsigned g = 0; g < 4; ++g) Radix4(v[4 * g], v[4 * g + 1], v[4 * g + 2], v[4 * g + 3]);
    Radix4(v[0], v[4], v[8], v[12]);
#pragma GCC unroll 4
    for (unsigned k = 1; k < 4; ++k) {
      const double* wk = w16 + 12 * k;
      v[k + 4] = Mul(v[k + 4], wk);
      v[k + 8] = Mul(v[k + 8], wk + 4);
      v[k + 12] = Mul(v[k + 12], wk + 8);
      Radix4(v[k], v[k + 4], v[k + 8], v[k + 12]);
    }
  }
}

// The table FirstStages<4> needs, fetched once per transform.
template <unsigned F>
const double* FirstStageTwiddles() {
  if constexpr (F == 4) {
    return FirstStageTwiddles16();
  } else {
    return nullptr;
  }
}

// Stores 2^F values from registers, paired when levels follow.
template <unsigned F, bool Paired>
VM_ALWAYS_INLINE void StoreBlock(double* p, const V2* v) {
  constexpr unsigned B = 1u << F;
  if constexpr (Paired) {
    static_assert(B % 2 == 0, "pairs need an even block");
#pragma GCC unroll 8
    for (unsigned j = 0; j < B; j += 2) StorePair(p + 2 * j, ToPair(v[j], v[j + 1]));
  } else {
#pragma GCC unroll 16
    for (unsigned j = 0; j < B; ++j) Store(p + 2 * j, v[j]);
  }
}

// The levels from blocks of 2^Done values up to 2^L: radix-8 where the rest
// divides by three, radix-4 first otherwise (one or two of them).
template <unsigned Done, unsigned L, bool Top>
void LevelsFrom(double* data) {
  if constexpr (Done < L) {
    constexpr unsigned step = (L - Done) % 3 == 0 ? 3 : 2;
    static_assert(L - Done >= 2, "no single radix-2 level is left over");
    constexpr unsigned level = Done + step;
    if constexpr (step == 3) {
      Radix8Level<level, Top && level == L>(data, 1UL << (L - level));
    } else {
      Radix4Level<level, Top && level == L>(data, 1UL << (L - level));
    }
    LevelsFrom<level, L, Top>(data);
  }
}

// Blocks up to this size are combined level by level (breadth first): they
// stay in the core's own caches. Larger ones are combined depth first, by
// radix-8 levels.
constexpr unsigned kBreadthFirstMax = 11;

// The size of the blocks that are combined breadth first.
constexpr unsigned LeafExponent(unsigned p) {
  return p <= kBreadthFirstMax ? p : LeafExponent(p - 3);
}

// How many stages the first pass does in registers (at most 4): chosen so
// that the levels above need as few radix-4 levels as possible.
constexpr unsigned FirstStageCount(unsigned p) {
  const unsigned leaf = LeafExponent(p);
  if (leaf <= 4) return leaf;
  return (leaf - 4) % 3 == 0 ? 4 : 3;
}

// Combines a block of 2^L values, whose blocks of 2^F values are already
// transformed, into its transform; the top block ends interleaved.
template <unsigned L, unsigned F, bool Top>
void Combine(double* data) {
  if constexpr (L <= kBreadthFirstMax) {
    LevelsFrom<F, L, Top>(data);
  } else {
    constexpr unsigned long eighth = 2UL << (L - 3);  // doubles
    for (unsigned j = 0; j < 8; ++j) Combine<L - 3, F, false>(data + j * eighth);
    Radix8Level<L, Top>(data, 1);
  }
}

constexpr unsigned long ReverseBits(unsigned long x, unsigned bits) {
  unsigned long r = 0;
  for (unsigned i = 0; i < bits; ++i, x >>= 1) r = (r << 1) | (x & 1);
  return r;
}

// Bit reversal for the small sizes (below 2^8), with the first F stages done
// on the way: the values are copied aside (at most 2 KiB), then each block of
// 2^F is gathered from the copy by a table of reversed indices built once per
// size.
template <unsigned P, unsigned F>
void BitReverseByCopyWithFirstStages(double* data) {
  constexpr unsigned long N = 1UL << P;
  constexpr unsigned B = 1u << F;
  static const std::vector<uint16_t> reversed = [] {
    constexpr size_t n = size_t{1} << P;
    std::vector<uint16_t> t(n, 0);
    for (unsigned long i = 0; i < n; ++i) t[i] = static_cast<uint16_t>(2 * ReverseBits(i, P));
    return t;
  }();
  double copy[2 * N];
  std::memcpy(copy, data, sizeof copy);
  const uint16_t* from = reversed.data();
  const double* const w16 = FirstStageTwiddles<F>();
  for (unsigned long i = 0; i < N; i += B, data += 2 * B, from += B) {
    V2 v[B];
#pragma GCC unroll 16
    for (unsigned j = 0; j < B; ++j) v[j] = Load(copy + from[j]);
    FirstStages<F>(v, w16);
    StoreBlock<F, (P > F)>(data, v);
  }
}

// Bit reversal in tiles, for the sizes from 2^8 on, with the first F stages
// done on the way. An index is (a, m, b) with
// a and b of S bits each; its reverse is (rev b, rev m, rev a). The 2^S rows
// of 2^S consecutive values sharing m (a tile) trade places with the tile of
// rev m, transposed: both tiles are copied out, then written back from each
// other's copies, so every cache line is read once and written once. A row
// written back is a run of 2^S consecutive values, whole blocks of 2^F, and
// is stored paired.
template <unsigned P, unsigned F>
void BitReverseByTilesWithFirstStages(double* data) {
  constexpr unsigned S = 4;
  constexpr unsigned T = 1u << S;
  static_assert(P >= 2 * S && F <= S, "a tile needs 2S index bits; a row holds whole blocks");
  constexpr unsigned middleBits = P - 2 * S;
  constexpr unsigned long rowStride = 2UL << (P - S);  // doubles from row a to row a+1
  static constexpr auto rev = [] {
    std::array<unsigned, T> r{};
    for (unsigned i = 0; i < T; ++i) r[i] = static_cast<unsigned>(ReverseBits(i, S));
    return r;
  }();
  double first[2 * T * T];
  double second[2 * T * T];
  auto copyOut = [](const double* tile, double* out) {
    for (unsigned a = 0; a < T; ++a, tile += rowStride, out += 2 * T)
      std::memcpy(out, tile, sizeof(double) * 2 * T);
  };
  const double* const w16 = FirstStageTwiddles<F>();
  auto writeBack = [w16](double* tile, const double* from) {
    for (unsigned a = 0; a < T; ++a, tile += rowStride) {
      const double* column = from + 2 * rev[a];
      V2 v[T];
#pragma GCC unroll 16
      for (unsigned b = 0; b < T; ++b) v[b] = Load(column + 2 * T * rev[b]);
#pragma GCC unroll 2
      for (unsigned j = 0; j < T; j += 1u << F) FirstStages<F>(v + j, w16);
      StoreBlock<S, true>(tile, v);
    }
  };
  for (unsigned long m = 0; m < (1UL << middleBits); ++m) {
    const unsigned long mr = ReverseBits(m, middleBits);
    if (mr < m) continue;
    double* tile = data + (2 * m << S);
    copyOut(tile, first);
    if (mr == m) {
      writeBack(tile, first);
    } else {
      double* other = data + (2 * mr << S);
      copyOut(other, second);
      writeBack(tile, second);
      writeBack(other, first);
    }
  }
}

// Bit reversal and the first stages.
template <unsigned P, unsigned F>
void ReorderAndFirstStages(double* data) {
  if constexpr (P >= 8) {
    BitReverseByTilesWithFirstStages<P, F>(data);
  } else {
    BitReverseByCopyWithFirstStages<P, F>(data);
  }
}

}  // namespace

// The radix-2 decimation in time on the bit-reversed input, its stages taken
// in groups: the first three or four in registers while the values are
// reordered, then levels of three (radix 8) or two (radix 4) stages, whose
// twiddle factors come from the kept recurrence tables of their block sizes.
// The values agree with the stage-by-stage form to rounding. The arithmetic
// runs two doubles at a time in SSE2 vectors, part of the x86-64 baseline.
template <unsigned P, typename T>
void GFFT<P, T>::Transform(T* data) {
  static_assert(std::is_same_v<T, double>, "the vector kernels are for double");
  constexpr unsigned F = FirstStageCount(P);
  ReorderAndFirstStages<P, F>(data);
  Combine<P, F, true>(data);
}

template class GFFT<1, double>;
template class GFFT<2, double>;
template class GFFT<3, double>;
template class GFFT<4, double>;
template class GFFT<5, double>;
template class GFFT<6, double>;
template class GFFT<7, double>;
template class GFFT<8, double>;
template class GFFT<9, double>;
template class GFFT<10, double>;
template class GFFT<11, double>;
template class GFFT<12, double>;
template class GFFT<13, double>;
template class GFFT<14, double>;
template class GFFT<15, double>;
template class GFFT<16, double>;
template class GFFT<17, double>;

bool FFTFactory::Register(uint32_t exponent, Creator creator) {
  return creators.emplace(exponent, creator).second;
}

std::unique_ptr<AbstractFFT<double>> FFTFactory::CreateObject(uint32_t exponent) const {
  auto it = creators.find(exponent);
  if (it == creators.end()) throw FFTUnknownType();
  return std::unique_ptr<AbstractFFT<double>>(it->second());
}

std::vector<uint32_t> FFTFactory::RegisteredExponents() const {
  std::vector<uint32_t> result;
  for (const auto& entry : creators) result.push_back(entry.first);
  return result;
}

const FFTFactory& TheFFTFactory() {
  // Filled inside the static's initialisation, which the language runs once
  // and finishes before any caller sees the factory.
  static const FFTFactory factory = [] {
    FFTFactory f;
    // One row per exponent, 6 to 17.
    [&f]<unsigned... K>(std::integer_sequence<unsigned, K...>) {
      (f.Register(K + 6, &GFFT<K + 6>::Create), ...);
    }(std::make_integer_sequence<unsigned, 12>{});
    return f;
  }();
  return factory;
}

}  // namespace velmora
