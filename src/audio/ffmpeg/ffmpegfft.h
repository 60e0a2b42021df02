#pragma once

#include "audio/realfft.h"

#include <cstddef>
#include <memory>

struct AVTXContext;
struct AVComplexFloat;

namespace audio {

// libavutil's real-input transform, with the aligned buffers it works in.
class FfmpegFft final : public RealFft {
public:
    // nullptr when libavutil cannot make a transform of that size.
    static std::unique_ptr<FfmpegFft> create(std::size_t size);
    ~FfmpegFft() override;
    FfmpegFft(const FfmpegFft&) = delete;
    FfmpegFft& operator=(const FfmpegFft&) = delete;

    void transform(std::span<const float> samples, std::span<std::complex<float>> bins) override;

private:
    using TransformFunction = void (*)(AVTXContext*, void*, void*, std::ptrdiff_t);

    FfmpegFft() = default;

    std::size_t m_size = 0;
    AVTXContext* m_context = nullptr;
    TransformFunction m_transform = nullptr;
    float* m_input = nullptr;
    AVComplexFloat* m_output = nullptr;
};

} // namespace audio
