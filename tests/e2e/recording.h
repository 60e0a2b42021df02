#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// What the player sends to the sound device, as SDL's disk driver records it: raw 16-bit stereo
// frames at the rate the player opens the device with.
inline constexpr int kRate = 44100;

// Interleaved 16-bit stereo frames; levels are fractions of full scale (32768).
class Pcm {
public:
    Pcm() = default;
    explicit Pcm(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    qsizetype frames() const { return m_bytes.size() / 4; }
    int sample(qsizetype frame, int channel) const
    {
        return qFromLittleEndian<std::int16_t>(m_bytes.constData() + frame * 4 + channel * 2);
    }

    // The first frame that is not silent; -1 when all are.
    qsizetype firstSound() const
    {
        for (qsizetype frame = 0; frame < frames(); ++frame) {
            if (sample(frame, 0) != 0 || sample(frame, 1) != 0)
                return frame;
        }
        return -1;
    }

    double rms(int channel, qsizetype from, qsizetype count) const
    {
        const qsizetype end = std::min(frames(), from + count);
        double sum = 0.0;
        for (qsizetype frame = from; frame < end; ++frame) {
            const double x = sample(frame, channel) / 32768.0;
            sum += x * x;
        }
        return end > from ? std::sqrt(sum / double(end - from)) : 0.0;
    }

    // The largest magnitude of either channel.
    int peak(qsizetype from, qsizetype count) const
    {
        int largest = 0;
        for (qsizetype frame = from; frame < std::min(frames(), from + count); ++frame) {
            largest = std::max({ largest, std::abs(sample(frame, 0)), std::abs(sample(frame, 1)) });
        }
        return largest;
    }

    // The amplitude of one sine at hz (Goertzel); exact when the stretch holds a whole number of
    // its periods.
    double toneAmplitude(int channel, qsizetype from, qsizetype count, double hz) const
    {
        const qsizetype end = std::min(frames(), from + count);
        const double w = 2.0 * std::numbers::pi * hz / kRate;
        const double c = 2.0 * std::cos(w);
        double s1 = 0.0;
        double s2 = 0.0;
        for (qsizetype frame = from; frame < end; ++frame) {
            const double s0 = sample(frame, channel) / 32768.0 + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        return end > from ? 2.0 * std::sqrt(std::max(power, 0.0)) / double(end - from) : 0.0;
    }

private:
    QByteArray m_bytes;
};

// The samples of a 16-bit stereo PCM WAV file; empty for any other file.
inline Pcm wavSamples(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    bool shaped = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (id == "fmt " && size >= 16) {
            const char* format = bytes.constData() + at + 8;
            shaped = qFromLittleEndian<quint16>(format) == 1
                && qFromLittleEndian<quint16>(format + 2) == 2
                && qFromLittleEndian<quint16>(format + 14) == 16;
        } else if (id == "data") {
            return shaped ? Pcm(bytes.mid(at + 8, size)) : Pcm();
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The file SDL's disk driver writes, read as it grows. The driver starts the file anew whenever
// the player opens the device, so a mark taken before that counts from the new start.
class Recording {
public:
    explicit Recording(QString path)
        : m_path(std::move(path))
    {
    }

    const QString& path() const { return m_path; }

    Pcm read() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.readAll();
        bytes.truncate(bytes.size() / 4 * 4);
        return Pcm(std::move(bytes));
    }

    // The number of frames recorded so far.
    qsizetype mark() const { return QFileInfo(m_path).size() / 4; }

    // The count frames recorded after mark, once they are there (within 30 s); empty otherwise.
    Pcm after(qsizetype mark, qsizetype count) const
    {
        QByteArray bytes;
        [[maybe_unused]] const bool recorded = QTest::qWaitFor(
            [&] {
                const qsizetype frames = this->mark();
                const qsizetype from = frames < mark ? 0 : mark;
                if (frames < from + count)
                    return false;
                bytes = readBytes(from, count);
                return true;
            },
            30000);
        return Pcm(bytes);
    }

private:
    QByteArray readBytes(qsizetype fromFrame, qsizetype count) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(fromFrame * 4))
            return {};
        return file.read(count * 4);
    }

    QString m_path;
};
