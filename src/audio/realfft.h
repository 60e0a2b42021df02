#pragma once

#include <complex>
#include <span>

namespace audio {

// A Fourier transform of real samples, of the one size it was made for: n samples in, the
// n / 2 + 1 bins from 0 to the Nyquist frequency out, unscaled.
class RealFft {
public:
    virtual ~RealFft() = default;

    virtual void transform(std::span<const float> samples, std::span<std::complex<float>> bins) = 0;
};

} // namespace audio
