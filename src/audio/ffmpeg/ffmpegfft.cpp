/*
 * Wraps libavutil's real-input transform: create() sets up a forward float transform of the given
 * size at unit scale and allocates its input and half-spectrum output with av_malloc. transform()
 * then zero-pads or cuts the samples to that size, runs it, and copies out as many of its size/2+1
 * bins as fit.
 */
#include "audio/ffmpeg/ffmpegfft.h"

#include <algorithm>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace audio {

std::unique_ptr<FfmpegFft> FfmpegFft::create(std::size_t size)
{
    std::unique_ptr<FfmpegFft> fft(new FfmpegFft);
    fft->m_size = size;
    const float scale = 1.0f;
    // Sizes of 0 or above 2^20 are refused; on any nullptr return the unique_ptr's destructor
    // frees what was made.
    if (size == 0 || size > (1u << 20)
        || av_tx_init(&fft->m_context, &fft->m_transform, AV_TX_FLOAT_RDFT, 0,
               static_cast<int>(size), &scale, 0)
            < 0)
        return nullptr;
    fft->m_input = static_cast<float*>(av_malloc(size * sizeof(float)));
    // E.g. size 1024 gives 513 bins, DC through the Nyquist bin.
    fft->m_output
        = static_cast<AVComplexFloat*>(av_malloc((size / 2 + 1) * sizeof(AVComplexFloat)));
    if (!fft->m_input || !fft->m_output)
        return nullptr;
    return fft;
}

FfmpegFft::~FfmpegFft()
{
    av_tx_uninit(&m_context);
    av_freep(&m_input);
    av_freep(&m_output);
}

void FfmpegFft::transform(std::span<const float> samples, std::span<std::complex<float>> bins)
{
    // E.g. 600 samples at size 1024: 600 copied, 424 zeros after them.
    const std::size_t count = std::min(samples.size(), m_size);
    std::copy_n(samples.begin(), count, m_input);
    std::fill(m_input + count, m_input + m_size, 0.0f);
    m_transform(m_context, m_output, m_input, sizeof(float));
    const std::size_t binCount = std::min(bins.size(), m_size / 2 + 1);
    for (std::size_t k = 0; k < binCount; ++k)
        bins[k] = { m_output[k].re, m_output[k].im };
}

} // namespace audio
