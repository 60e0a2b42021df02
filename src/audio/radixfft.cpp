#include "audio/radixfft.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace audio {

namespace {

    // The product as the textbook writes it. std::complex's operator* also checks the result for
    // NaN to treat infinities by C's rules: a branch in every butterfly that finite samples never
    // need, and a third of what a transform costs.
    std::complex<float> times(std::complex<float> a, std::complex<float> b)
    {
        return { a.real() * b.real() - a.imag() * b.imag(),
            a.real() * b.imag() + a.imag() * b.real() };
    }

    // The n real samples go in as n / 2 complex ones (even samples real, odd ones imaginary),
    // whose transform is split into the real signal's bins afterwards: half the work of a complex
    // transform of the samples as they are.
    class RadixFft final : public RealFft {
    public:
        explicit RadixFft(std::size_t size)
            : m_size(size)
            , m_half(size / 2)
            , m_work(m_half)
            , m_twiddles(m_half / 2)
            , m_split(m_half)
            , m_order(m_half)
        {
            // Twiddles worked out in double, so that their rounding stays that of one float.
            const double step = -2.0 * M_PI / static_cast<double>(m_half);
            for (std::size_t j = 0; j < m_twiddles.size(); ++j)
                m_twiddles[j] = std::complex<float>(std::polar(1.0, step * static_cast<double>(j)));
            const double splitStep = -2.0 * M_PI / static_cast<double>(m_size);
            for (std::size_t k = 0; k < m_half; ++k)
                m_split[k]
                    = std::complex<float>(std::polar(1.0, splitStep * static_cast<double>(k)));
            std::size_t bits = 0;
            while ((std::size_t { 1 } << bits) < m_half)
                ++bits;
            for (std::size_t i = 0; i < m_half; ++i) {
                std::size_t reversed = 0;
                for (std::size_t b = 0; b < bits; ++b)
                    reversed |= ((i >> b) & 1u) << (bits - 1 - b);
                m_order[i] = reversed;
            }
        }

        void transform(std::span<const float> samples, std::span<std::complex<float>> bins) override
        {
            const auto sample
                = [&](std::size_t i) { return i < samples.size() ? samples[i] : 0.0f; };
            for (std::size_t i = 0; i < m_half; ++i)
                m_work[m_order[i]] = { sample(2 * i), sample(2 * i + 1) };
            butterflies();
            const std::size_t binCount = std::min(bins.size(), m_half + 1);
            for (std::size_t k = 0; k < binCount; ++k) {
                const std::complex<float> z = m_work[k == m_half ? 0 : k];
                const std::complex<float> mirror = std::conj(m_work[k == 0 ? 0 : m_half - k]);
                const std::complex<float> even = (z + mirror) * 0.5f;
                // (z - mirror) times -i/2.
                const std::complex<float> difference = z - mirror;
                const std::complex<float> odd(difference.imag() * 0.5f, difference.real() * -0.5f);
                const std::complex<float> turn
                    = k == m_half ? std::complex<float>(-1.0f, 0.0f) : m_split[k];
                bins[k] = even + times(turn, odd);
            }
        }

    private:
        void butterflies()
        {
            for (std::size_t span = 1; span < m_half; span *= 2) {
                const std::size_t stride = m_half / (2 * span);
                for (std::size_t start = 0; start < m_half; start += 2 * span) {
                    for (std::size_t j = 0; j < span; ++j) {
                        const std::complex<float> w = m_twiddles[j * stride];
                        const std::complex<float> a = m_work[start + j];
                        const std::complex<float> b = times(m_work[start + j + span], w);
                        m_work[start + j] = a + b;
                        m_work[start + j + span] = a - b;
                    }
                }
            }
        }

        std::size_t m_size;
        std::size_t m_half;
        std::vector<std::complex<float>> m_work;
        std::vector<std::complex<float>> m_twiddles;
        std::vector<std::complex<float>> m_split;
        std::vector<std::size_t> m_order;
    };

} // namespace

std::unique_ptr<RealFft> createRadixFft(std::size_t size)
{
    if (size < 4 || size > (std::size_t { 1 } << 20) || (size & (size - 1)) != 0)
        return nullptr;
    return std::make_unique<RadixFft>(size);
}

} // namespace audio
