// The pictures as the program finds them in its resources: each at its size and at twice that,
// see-through where the window wants the page to show, and actually drawn; and the icon in the
// sizes installed for the desktop.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QResource>
#include <QSet>
#include <QString>

#include <cstdlib>
#include <string>

#include "app/view/picture_pixels.h"

namespace {

struct Picture {
    const char* name;
    int width;
    int height;
    bool seeThrough;  // the page shows around the drawing
};

constexpr Picture pictures[] = {
    {"banner", 339, 68, false}, {"length", 26, 26, true},   {"sound", 26, 26, true},
    {"disk", 26, 26, true},     {"bitrate", 26, 26, false}, {"frame", 100, 50, true},
    {"about", 132, 193, false},
};

// A picture as the program reads it from its resources: decoded at its own size, as PNG at twice
// that ("name@2x").
QImage load(const QString& name) {
    const QImage image =
        name.endsWith(QStringLiteral("@2x"))
            ? QImage(QStringLiteral(":/pictures/%1.png").arg(name))
            : tolvane::view::imageFromPixels(
                  QResource(QStringLiteral(":/pictures/%1.pixels").arg(name)).uncompressedData());
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An icon size as it is installed for the desktop.
QImage loadIcon(int size) {
    return QImage(QStringLiteral(TOLVANE_RENDER_DIR "/tolvane-%1.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

bool everyPixelOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alphaAt(image, x, y) != 255) return false;
        }
    }
    return true;
}

double coveredShare(const QImage& image) {
    long covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) covered += alphaAt(image, x, y) > 0;
    }
    return double(covered) / (image.width() * image.height());
}

int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// Mean difference per channel (0..255) between a picture and its double-size twin brought down
// to the same size, both laid on white.
double meanDifference(const QImage& small, const QImage& large) {
    const auto onWhite = [](const QImage& image) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int a = qAlpha(p);
                const auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                flat.setPixel(x, y, qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))));
            }
        }
        return flat;
    };
    const QImage a = onWhite(small);
    const QImage b =
        onWhite(large).scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * a.width() * a.height());
}

TEST(Pictures, EachComesAtItsSizeAndAtTwiceThat) {
    for (const Picture& picture : pictures) {
        const QImage normal = load(picture.name);
        const QImage dense = load(QString(picture.name) + "@2x");
        ASSERT_FALSE(normal.isNull()) << picture.name;
        ASSERT_FALSE(dense.isNull()) << picture.name << "@2x";
        EXPECT_EQ(normal.size(), QSize(picture.width, picture.height)) << picture.name;
        EXPECT_EQ(dense.size(), QSize(2 * picture.width, 2 * picture.height)) << picture.name;
    }
}

TEST(Pictures, SeeThroughOnlyWhereThePageShouldShow) {
    for (const Picture& picture : pictures) {
        for (const QString& name : {QString(picture.name), QString(picture.name) + "@2x"}) {
            const QImage image = load(name);
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            if (picture.seeThrough) {
                // The bottom-left pixel is background, and the background does not show.
                EXPECT_EQ(alphaAt(image, 0, image.height() - 1), 0) << name.toStdString();
                EXPECT_GT(coveredShare(image), 0.3) << name.toStdString();
            } else {
                EXPECT_TRUE(everyPixelOpaque(image)) << name.toStdString();
            }
        }
    }
}

TEST(Pictures, AreDrawnAndAgreeWithTheirDoubleSizeTwin) {
    for (const Picture& picture : pictures) {
        const QImage normal = load(picture.name);
        const QImage dense = load(QString(picture.name) + "@2x");
        ASSERT_FALSE(normal.isNull() || dense.isNull()) << picture.name;
        EXPECT_GE(colourCount(normal), 8) << picture.name;
        EXPECT_LT(meanDifference(normal, dense), 12.0) << picture.name;
    }
}

TEST(ApplicationIcon, ComesInEverySizeTheDesktopAsksFor) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon = loadIcon(size);
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        // A shape on the desktop, not a square: its corners let the panel show through.
        EXPECT_LE(alphaAt(icon, 0, 0), 16) << size;
        EXPECT_LE(alphaAt(icon, size - 1, size - 1), 16) << size;
        EXPECT_EQ(alphaAt(icon, size / 2, size / 2 - size / 4), 255) << size;
    }
    EXPECT_EQ(load("tolvane").size(), QSize(32, 32));
    EXPECT_EQ(load("tolvane@2x").size(), QSize(64, 64));
}

}  // namespace
