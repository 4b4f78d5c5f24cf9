#include "calc/FFT.h"

#include <atomic>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr double kPi = 3.141592653589793;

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

// Combination of the two transformed halves of a block of M complex values
// (Danielson-Lanczos). The twiddle factor w starts at 1 and advances by the
// trigonometric recurrence with the block's fixed constants wpr, wpi.
template <unsigned long M, typename T>
struct DanielsonLanczos {
  static constexpr T s = static_cast<T>(ConstSin(kPi / static_cast<double>(M)));
  static constexpr T wpr = -2 * s * s;
  static constexpr T wpi = static_cast<T>(-ConstSin(2 * kPi / static_cast<double>(M)));

  // The twiddle factors of this block size, advanced by the recurrence once
  // and kept: the values are exactly those the recurrence gives in the loop,
  // without its serial dependency on every butterfly.
  static const T* Twiddles() {
    static const std::vector<T> table = [] {
      std::vector<T> t(M);
      T wr = 1;
      T wi = 0;
      for (unsigned long i = 0; i < M; i += 2) {
        t[i] = wr;
        t[i + 1] = wi;
        const T wtemp = wr;
        wr += wr * wpr - wi * wpi;
        wi += wi * wpr + wtemp * wpi;
      }
      return t;
    }();
    return table.data();
  }

  static void Apply(T* data) {
    DanielsonLanczos<M / 2, T>::Apply(data);
    DanielsonLanczos<M / 2, T>::Apply(data + M);  // M/2 complex values = M elements
    const T* w = Twiddles();
    T* lo = data;
    T* hi = data + M;
    for (unsigned long i = 0; i < M; i += 2) {
      const T wr = w[i];
      const T wi = w[i + 1];
      const T tr = hi[i] * wr - hi[i + 1] * wi;
      const T ti = hi[i] * wi + hi[i + 1] * wr;
      hi[i] = lo[i] - tr;
      hi[i + 1] = lo[i + 1] - ti;
      lo[i] += tr;
      lo[i + 1] += ti;
    }
  }
};

// Two values: the only twiddle factor is 1.
template <typename T>
struct DanielsonLanczos<2, T> {
  static void Apply(T* data) {
    const T tr = data[2];
    const T ti = data[3];
    data[2] = data[0] - tr;
    data[3] = data[1] - ti;
    data[0] += tr;
    data[1] += ti;
  }
};

template <typename T>
struct DanielsonLanczos<1, T> {
  static void Apply(T*) {}
};

// Moves complex value k to the index whose P-bit form is that of k reversed;
// every pair is swapped once.
template <typename T>
void BitReverse(T* data, unsigned long n) {
  unsigned long j = 0;
  for (unsigned long i = 0; i < n; ++i) {
    if (j > i) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    // Increment j in reversed bit order.
    unsigned long m = n >> 1;
    while (m != 0 && (j & m) != 0) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }
}

}  // namespace

template <unsigned P, typename T>
void GFFT<P, T>::Transform(T* data) {
  BitReverse(data, N);
  DanielsonLanczos<N, T>::Apply(data);
}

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
  std::lock_guard<std::mutex> lock(mutex);
  return creators.emplace(exponent, creator).second;
}

std::unique_ptr<AbstractFFT<double>> FFTFactory::CreateObject(uint32_t exponent) const {
  Creator creator = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = creators.find(exponent);
    if (it == creators.end()) throw FFTUnknownType();
    creator = it->second;
  }
  return std::unique_ptr<AbstractFFT<double>>(creator());
}

std::vector<uint32_t> FFTFactory::RegisteredExponents() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<uint32_t> result;
  for (const auto& entry : creators) result.push_back(entry.first);
  return result;
}

FFTFactory& TheFFTFactory() {
  static FFTFactory factory;
  return factory;
}

namespace {
std::atomic<bool> transformsRegistered{false};
}

bool RegisterFFTTransforms() {
  if (transformsRegistered.load()) return false;
  FFTFactory& f = TheFFTFactory();
  f.Register(6, &GFFT<6>::Create);
  f.Register(7, &GFFT<7>::Create);
  f.Register(8, &GFFT<8>::Create);
  f.Register(9, &GFFT<9>::Create);
  f.Register(10, &GFFT<10>::Create);
  f.Register(11, &GFFT<11>::Create);
  f.Register(12, &GFFT<12>::Create);
  f.Register(13, &GFFT<13>::Create);
  f.Register(14, &GFFT<14>::Create);
  f.Register(15, &GFFT<15>::Create);
  f.Register(16, &GFFT<16>::Create);
  f.Register(17, &GFFT<17>::Create);
  transformsRegistered.store(true);
  return true;
}

}  // namespace velmora
