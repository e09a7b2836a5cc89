// The PNG the spectrogram's picture is written with is the very file Qt's writer makes of
// the same image, over pictures of every kind a filter may favour.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "export/PngBytes.h"

namespace {

// Draws test pictures of several sizes and fills, encodes each with exporting::PngBytes and with
// Qt's own writer, and demands identical bytes. Qt's side is written into a memory buffer, so no
// file is involved. Images that PngBytes does not handle must come back as an empty optional.
QByteArray QtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

enum class Fill { White, Noise, Gradient, Bands, Drawn };

QImage Picture(int width, int height, Fill fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Seeded from the size, so each picture is the same on every run: 2 by 3 gives 15841.
    std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (fill) {
            case Fill::White:
                break;
            case Fill::Noise:
                line[x] = qRgb(static_cast<int>(random() & 255), static_cast<int>(random() & 255), static_cast<int>(random() & 255));
                break;
            case Fill::Gradient:
                // The max keeps a picture one pixel wide or high from dividing by zero; otherwise
                // red and green run from 0 to 255 across the picture.
                line[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), (x + y) & 255);
                break;
            case Fill::Bands:  // a spectrogram's look: levels smooth in time, noisy across rows
                line[x] = qRgb(static_cast<int>(128 + 100 * std::sin(y * 0.7 + x * 0.01)) & 255, (y * 13) & 255,
                               static_cast<int>(random() % 8) + 30);
                break;
            case Fill::Drawn:
                break;
            }
        }
    }
    // Painted after the pixel loop, over the white fill. The painter's scope closes before the
    // return, so painting has ended when the image is handed out.
    if (fill == Fill::Drawn) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.drawEllipse(QRectF(2.5, 1.5, width - 5, height - 3));
        painter.drawLine(0, height - 1, width - 1, 0);
    }
    return image;
}

TEST(PngBytes, AreTheBytesOfQtsWriter)
{
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {2, 3}, {16, 16}, {17, 5}, {40, 30}, {100, 3}, {300, 257}, {1024, 513}, {2000, 17}, {5, 600}, {7, 2100}};  // the last: strips of rows
    for (const auto& size : sizes) {
        for (const Fill fill : {Fill::White, Fill::Noise, Fill::Gradient, Fill::Bands, Fill::Drawn}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " fill " +
                         std::to_string(static_cast<int>(fill)));
            const QImage image = Picture(size.width, size.height, fill);
            const std::optional<QByteArray> ours = exporting::PngBytes(image);
            ASSERT_TRUE(ours.has_value());
            // Compared as a plain truth value, so a mismatch does not print two whole files; the
            // trace names the size and fill.
            EXPECT_TRUE(*ours == QtPng(image));
        }
    }
}

TEST(PngBytes, OtherFormatsAreLeftToQt)
{
    // A null image and one with an alpha channel are both declined.
    EXPECT_FALSE(exporting::PngBytes(QImage()).has_value());
    EXPECT_FALSE(exporting::PngBytes(QImage(4, 4, QImage::Format_ARGB32)).has_value());
}

} // namespace
