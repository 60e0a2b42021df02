/*
 * Turns a Source's frames into interleaved stereo float at the output rate. open() builds the
 * decoder, checks that any needed resampler could be made, and decodes a first piece, so that a
 * file yielding no audio fails at open rather than at play. decodeNext() hands that held piece out
 * first, then reads pieces from the source, copies mono samples to both sides and passes them
 * through the resampler when the rates differ. seek() drops the held piece and the resampler's
 * state before moving the source.
 */
#include "audio/native/nativedecoder.h"

#include <algorithm>

namespace audio {

NativeDecoder::NativeDecoder(
    std::unique_ptr<Source> source, const SourceShape& shape, int outputRate)
    : m_source(std::move(source))
    , m_shape(shape)
{
    // Only differing rates get a resampler: 44100 into 48000 makes one, 48000 into 48000 copies
    // frames straight through.
    if (shape.sampleRate != outputRate)
        m_resampler.emplace(shape.sampleRate, outputRate);
}

std::unique_ptr<NativeDecoder> NativeDecoder::open(
    std::unique_ptr<Source> source, const SourceShape& shape, int outputRate, std::string& reason)
{
    if (outputRate <= 0) {
        reason = "unusable output rate " + std::to_string(outputRate) + " Hz";
        return nullptr;
    }
    std::unique_ptr<NativeDecoder> decoder(new NativeDecoder(std::move(source), shape, outputRate));
    if (decoder->m_resampler && !decoder->m_resampler->ok()) {
        reason = "cannot set up the resampler: " + std::to_string(shape.sampleRate) + " Hz to "
            + std::to_string(outputRate) + " Hz";
        return nullptr;
    }
    if (!decoder->decodeNext(decoder->m_firstPiece) || decoder->m_firstPiece.empty()) {
        reason = "the file holds no audio";
        return nullptr;
    }
    return decoder;
}

void NativeDecoder::seek(std::int64_t sourceFrame)
{
    // Dropped so that a seek right after open() does not hand out audio from the file's start.
    m_firstPiece.clear();
    if (m_resampler)
        m_resampler->clear();
    // A failed source seek marks the end, so the next decodeNext() appends nothing and returns
    // false.
    m_ended = !m_source->seek(std::max<std::int64_t>(0, sourceFrame));
}

bool NativeDecoder::decodeNext(std::vector<float>& out)
{
    if (!m_firstPiece.empty()) {
        out.insert(out.end(), m_firstPiece.begin(), m_firstPiece.end());
        m_firstPiece.clear();
        return true;
    }
    const std::size_t before = out.size();
    // Loops because a piece can yield no output yet while the resampler holds frames back, and the
    // caller must get audio or an end.
    while (out.size() == before && !m_ended) {
        m_piece.clear();
        if (!m_source->read(m_piece)) {
            // At the end the resampler's held tail is appended, so the last frames are not lost.
            if (m_resampler)
                m_resampler->flush(out);
            m_ended = true;
            break;
        }
        const std::vector<float>* stereo = &m_piece;
        if (m_source->channels() == 1) {
            // Mono [a, b] becomes [a, a, b, b].
            m_stereo.resize(m_piece.size() * 2);
            for (std::size_t i = 0; i < m_piece.size(); ++i)
                m_stereo[2 * i] = m_stereo[2 * i + 1] = m_piece[i];
            stereo = &m_stereo;
        }
        if (m_resampler)
            m_resampler->process(*stereo, out);
        else
            out.insert(out.end(), stereo->begin(), stereo->end());
    }
    // True while audio came or more may come; false only once ended with nothing added.
    return out.size() > before || !m_ended;
}

} // namespace audio
