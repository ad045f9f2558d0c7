// Build tool: turns a rendered PNG into the decoded form the program reads at start-up.
//   picture_pixels_tool IN.png OUT

#include <QFile>
#include <QImage>
#include <cstdio>

#include "app/view/picture_pixels.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT\n", argv[0]);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(tolvane::view::pixelsFromImage(image)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
