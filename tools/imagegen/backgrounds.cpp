/*
 * Paints four small opaque pictures in code with QPainter: a dark backdrop with a grid, layered
 * waves, an aurora over hills and a dusk sky with a sun. Each starts from a black RGB32 image and
 * fills a gradient sky. It then adds stars through drawStars and sine-edged bands through
 * waveBand. A fixed seed per picture keeps its stars in the same places.
 */
#include "backgrounds.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdint>

namespace {

// A fixed linear congruential sequence: the same stars on every run and every machine.
class StarSequence {
public:
    explicit StarSequence(std::uint32_t seed)
        : m_state(seed)
    {
    }

    // A value in [0, 1).
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits become the fraction. Dividing by 2^24 = 16777216 keeps it below 1, and
        // the low bits, which repeat on short cycles in this kind of sequence, are dropped.
        return (m_state >> 8) / 16777216.0;
    }

private:
    std::uint32_t m_state;
};

QImage opaqueImage(int width, int height)
{
    // RGB32 has no alpha channel, so the result stays opaque whatever is painted; the black fill
    // sets every pixel before the first gradient.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Each star takes four values in a fixed order: x, y, alpha, radius. Changing the count or that
// order moves every later star. Alpha spans 35% to just under maxAlpha, so 60 gives 21 to 59 after
// truncation.
void drawStars(QPainter& painter, const QSize& area, int count, std::uint32_t seed, int maxAlpha)
{
    StarSequence sequence(seed);
    for (int star = 0; star < count; ++star) {
        const QPointF at(sequence.next() * area.width(), sequence.next() * area.height());
        const int alpha = static_cast<int>(maxAlpha * (0.35 + 0.65 * sequence.next()));
        const qreal radius = 0.35 + 0.45 * sequence.next();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 235, 255, alpha));
        painter.drawEllipse(at, radius, radius);
    }
}

// A band between two sine curves, filled with one colour: the building block of the waves.
QPainterPath waveBand(
    int width, qreal baseline, qreal amplitude, qreal wavelength, qreal phase, qreal bottom)
{
    // The outline follows the sine from x = 0 to width in one-pixel steps, then closes along
    // bottom, so everything between the curve and bottom is filled.
    QPainterPath band;
    band.moveTo(0, bottom);
    for (int x = 0; x <= width; ++x)
        band.lineTo(x, baseline + amplitude * qSin(2 * M_PI * x / wavelength + phase));
    band.lineTo(width, bottom);
    band.closeSubpath();
    return band;
}

}

QImage visualizationBackground()
{
    QImage image = opaqueImage(80, 80);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The corners lie about 59.5 from this centre, beyond the radius of 58, so they take the
    // outermost colour.
    QRadialGradient glow(QPointF(40, 44), 58);
    glow.setColorAt(0.0, QColor(16, 42, 78));
    glow.setColorAt(0.6, QColor(9, 24, 48));
    glow.setColorAt(1.0, QColor(4, 10, 24));
    painter.fillRect(image.rect(), glow);

    // A faint grid, like graph paper under the bars: one line every ten pixels.
    const QColor gridLine(120, 170, 255, 14);
    // Lines fall at 9, 19, … 79, eight each way; where two cross, the pixel is painted twice and
    // comes out slightly brighter.
    for (int at = 9; at < 80; at += 10) {
        painter.fillRect(at, 0, 1, 80, gridLine);
        painter.fillRect(0, at, 80, 1, gridLine);
    }
    drawStars(painter, image.size(), 14, 0x4c75u, 60);
    return image;
}

QImage wavesPicture()
{
    QImage image = opaqueImage(160, 100);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(QPointF(0, 0), QPointF(0, 100));
    sky.setColorAt(0.0, QColor(18, 32, 72));
    sky.setColorAt(0.55, QColor(40, 96, 170));
    sky.setColorAt(1.0, QColor(120, 200, 235));
    painter.fillRect(image.rect(), sky);

    struct Wave {
        qreal baseline, amplitude, wavelength, phase;
        QColor color;
    };
    // Bands run from far to near: each is lower, darker and more opaque, and is painted over the
    // earlier ones.
    const Wave waves[] = {
        { 42, 6, 120, 0.4, QColor(60, 140, 220, 110) },
        { 54, 7, 90, 1.7, QColor(30, 110, 200, 150) },
        { 66, 6, 140, 3.1, QColor(10, 80, 170, 190) },
        { 78, 5, 70, 0.9, QColor(5, 55, 130, 220) },
        { 89, 4, 110, 2.4, QColor(3, 36, 92, 240) },
    };
    for (const Wave& wave : waves) {
        painter.fillPath(
            waveBand(160, wave.baseline, wave.amplitude, wave.wavelength, wave.phase, 100),
            wave.color);
        // A thin light crest on each wave.
        QPainterPath crest;
        // The same sine as the band's upper edge, so the light crest lies exactly on it.
        for (int x = 0; x <= 160; ++x) {
            const QPointF at(x,
                wave.baseline + wave.amplitude * qSin(2 * M_PI * x / wave.wavelength + wave.phase));
            if (x == 0)
                crest.moveTo(at);
            else
                crest.lineTo(at);
        }
        painter.strokePath(crest, QPen(QColor(200, 235, 255, 70), 0.8));
    }
    return image;
}

QImage auroraPicture()
{
    QImage image = opaqueImage(120, 120);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient night(QPointF(0, 0), QPointF(0, 120));
    night.setColorAt(0.0, QColor(4, 8, 24));
    night.setColorAt(1.0, QColor(10, 30, 50));
    painter.fillRect(image.rect(), night);
    drawStars(painter, image.size(), 40, 0xa0c5u, 170);

    // Curtains: many thin vertical strokes whose top and brightness follow slow waves.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // Under the additive mode set above, each one-pixel column adds its light to the sky and stars
    // beneath instead of covering them.
    for (int x = 0; x < 120; ++x) {
        const qreal sway = qSin(x / 17.0) * 12 + qSin(x / 7.0 + 1.3) * 4;
        // sway stays within ±16, so base lies between 54 and 86; with height between 24 and 52, no
        // curtain top is above y = 2.
        const qreal base = 70 + sway;
        const qreal height = 38 + qSin(x / 11.0 + 0.6) * 14;
        const qreal strength = 0.55 + 0.45 * qSin(x / 5.0 + qSin(x / 13.0) * 2);
        // Transparent at both ends and brightest at 0.92, so each curtain fades upward from a
        // bright lower hem.
        QLinearGradient curtain(QPointF(0, base - height), QPointF(0, base));
        curtain.setColorAt(0.0, QColor(40, 80, 200, 0));
        curtain.setColorAt(0.6, QColor(20, 200, 160, static_cast<int>(90 * strength)));
        curtain.setColorAt(0.92, QColor(120, 255, 170, static_cast<int>(150 * strength)));
        curtain.setColorAt(1.0, QColor(120, 255, 170, 0));
        painter.fillRect(QRectF(x, base - height, 1, height), curtain);
    }
    // Normal blending again, so the hills cover the curtains.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // A dark line of hills keeps the sky above something.
    QPainterPath hills = waveBand(120, 106, 4, 70, 0.8, 120);
    painter.fillPath(hills, QColor(3, 10, 18));
    return image;
}

QImage duskPicture()
{
    QImage image = opaqueImage(100, 160);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(QPointF(0, 0), QPointF(0, 160));
    sky.setColorAt(0.0, QColor(28, 22, 74));
    sky.setColorAt(0.45, QColor(120, 52, 120));
    sky.setColorAt(0.72, QColor(236, 120, 92));
    sky.setColorAt(0.85, QColor(255, 190, 120));
    painter.fillRect(image.rect(), sky);
    // Stars only in the top 50 rows, where the sky is still dark.
    drawStars(painter, QSize(100, 50), 16, 0x77d1u, 150);

    QRadialGradient sun(QPointF(62, 116), 20);
    sun.setColorAt(0.0, QColor(255, 236, 190));
    sun.setColorAt(0.55, QColor(255, 214, 150));
    // The jump between stops 0.55 and 0.56 gives the sun a sharp rim at radius 11, with a fading
    // halo out to 20.
    sun.setColorAt(0.56, QColor(255, 190, 130, 120));
    sun.setColorAt(1.0, QColor(255, 170, 120, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(62, 116), 20, 20);

    painter.fillPath(waveBand(100, 124, 5, 90, 2.2, 160), QColor(86, 40, 90));
    painter.fillPath(waveBand(100, 135, 6, 64, 0.3, 160), QColor(54, 26, 66));
    painter.fillPath(waveBand(100, 148, 4, 110, 1.4, 160), QColor(28, 14, 40));
    return image;
}
