#pragma once

// Pictures as the program keeps them among its resources: already decoded, so that showing one
// costs a copy rather than a PNG decoder's work at every start. The build turns each rendered PNG
// into this form; nothing else writes it.
//
// Layout: "TVPX", width and height as 16-bit little-endian numbers, then the rows of
// premultiplied ARGB pixels, each pixel a 32-bit little-endian number.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QtEndian>
#include <cstring>

namespace tolvane::view {

inline constexpr char pixelsMagic[4] = {'T', 'V', 'P', 'X'};
inline constexpr qsizetype pixelsHeader = 8;

inline QByteArray pixelsFromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out(pixelsMagic, 4);
    const quint16 size[2] = {qToLittleEndian(quint16(image.width())),
                             qToLittleEndian(quint16(image.height()))};
    out.append(reinterpret_cast<const char*>(size), sizeof size);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 pixel = qToLittleEndian(row[x]);
            out.append(reinterpret_cast<const char*>(&pixel), sizeof pixel);
        }
    }
    return out;
}

// A null image when the data is not a picture of this form.
inline QImage imageFromPixels(QByteArrayView data) {
    if (data.size() < pixelsHeader || std::memcmp(data.data(), pixelsMagic, 4) != 0) return {};
    const int width = qFromLittleEndian<quint16>(data.data() + 4);
    const int height = qFromLittleEndian<quint16>(data.data() + 6);
    if (data.size() != pixelsHeader + qsizetype{4} * width * height) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const char* pixels = data.data() + pixelsHeader;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, pixels += 4) row[x] = qFromLittleEndian<quint32>(pixels);
    }
    return image;
}

}  // namespace tolvane::view
