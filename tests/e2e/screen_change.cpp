// How many pixels differ between two screenshots of the same screen, leaving out a band at the
// top (a panel whose clock moves on):
//
//   tolvane_screen_change BEFORE.png AFTER.png [BAND]
//
// Prints the count; exit status 2 when a picture cannot be read or the sizes differ.

#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: tolvane_screen_change BEFORE.png AFTER.png [BAND]\n", stderr);
        return 2;
    }
    const QImage before =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage after =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (before.isNull() || after.isNull() || before.size() != after.size()) return 2;
    const int band = argc == 4 ? std::atoi(argv[3]) : 0;
    long changed = 0;
    for (int y = band; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) changed += a[x] != b[x];
    }
    std::printf("%ld\n", changed);
    return 0;
}
