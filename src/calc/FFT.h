#pragma once
// Forward radix-2 transforms of 2^6 to 2^17 complex values, one specialised
// class per size, and the factory that creates them by size exponent.
//
// Data layout: N complex values interleaved as real, imaginary (element 2k is
// the real part of value k, 2k+1 its imaginary part). The transform works in
// place and leaves the unnormalised spectrum X(k) = sum x(n) e^(-2 pi i nk/N)
// for k = 0 .. N-1 in the same layout.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora {

template <typename T>
class AbstractFFT {
public:
  // Transforms the 2^P complex values at data (2 * 2^P elements) in place.
  virtual void Transform(T* data) = 0;
  virtual ~AbstractFFT() = default;
};

// The transform of N = 2^P values. Holds no data (its twiddle and index
// tables are built once per size, on first use, and shared); several
// instances may run at once on different vectors, which need no particular
// alignment.
template <unsigned P, typename T = double>
class GFFT : public AbstractFFT<T> {
  static_assert(P >= 1 && P <= 30, "size exponent out of range");

public:
  static constexpr unsigned long N = 1UL << P;

  void Transform(T* data) override;

  // A new instance; the caller owns it.
  static AbstractFFT<T>* Create() { return new GFFT<P, T>(); }
};

// The sizes the library uses (and the smaller ones, for tests) are compiled
// once, in FFT.cpp.
extern template class GFFT<1, double>;
extern template class GFFT<2, double>;
extern template class GFFT<3, double>;
extern template class GFFT<4, double>;
extern template class GFFT<5, double>;
extern template class GFFT<6, double>;
extern template class GFFT<7, double>;
extern template class GFFT<8, double>;
extern template class GFFT<9, double>;
extern template class GFFT<10, double>;
extern template class GFFT<11, double>;
extern template class GFFT<12, double>;
extern template class GFFT<13, double>;
extern template class GFFT<14, double>;
extern template class GFFT<15, double>;
extern template class GFFT<16, double>;
extern template class GFFT<17, double>;

// Thrown for an exponent that has no creator; what() is "Unknown Type".
class FFTUnknownType : public std::runtime_error {
public:
  FFTUnknownType() : std::runtime_error("Unknown Type") {}
};

// Ordered association from size exponent to creator. A factory is filled
// before it is shared and only read afterwards, so it needs no lock: the
// process-wide one is complete when TheFFTFactory first returns, and a
// transform may then be created on any thread.
class FFTFactory {
public:
  using Creator = AbstractFFT<double>* (*)();

  // False (and nothing changes) when the exponent already has a creator.
  // Only while the factory is not yet shared.
  bool Register(uint32_t exponent, Creator creator);
  // A new transform for the exponent; throws FFTUnknownType without a creator.
  std::unique_ptr<AbstractFFT<double>> CreateObject(uint32_t exponent) const;
  std::vector<uint32_t> RegisteredExponents() const;

private:
  std::map<uint32_t, Creator> creators;
};

// The process-wide factory, holding GFFT<6> .. GFFT<17>; built on first use
// and read-only from then on.
const FFTFactory& TheFFTFactory();

}  // namespace velmora
