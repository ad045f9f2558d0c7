#include "app/view/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QUrl>
#include <algorithm>
#include <array>
#include <utility>

#include "app/form.h"
#include "app/view/font_book.h"
#include "app/view/picture_pixels.h"
#include "calc/numbers.h"

namespace tolvane::view {

namespace {

struct PaletteColor {
    QPalette::ColorRole role;
    QRgb normal;    // active and inactive windows alike
    QRgb disabled;  // controls that are switched off
};

// Fusion's light palette, the one the window was laid out and checked in.
constexpr std::array<PaletteColor, 21> designColors{{
    {QPalette::WindowText, 0xff000000, 0xffbebebe},
    {QPalette::Button, 0xffefefef, 0xffefefef},
    {QPalette::Light, 0xffffffff, 0xffffffff},
    {QPalette::Midlight, 0xffcacaca, 0xffcacaca},
    {QPalette::Dark, 0xff9f9f9f, 0xffbebebe},
    {QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8},
    {QPalette::Text, 0xff000000, 0xffbebebe},
    {QPalette::BrightText, 0xffffffff, 0xffffffff},
    {QPalette::ButtonText, 0xff000000, 0xffbebebe},
    {QPalette::Base, 0xffffffff, 0xffefefef},
    {QPalette::Window, 0xffefefef, 0xffefefef},
    {QPalette::Shadow, 0xff767676, 0xffb1b1b1},
    {QPalette::Highlight, 0xff308cc6, 0xff919191},
    {QPalette::HighlightedText, 0xffffffff, 0xffffffff},
    {QPalette::Link, 0xff0000ff, 0xff0000ff},
    {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff},
    {QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7},
    {QPalette::NoRole, 0xff000000, 0xff000000},
    {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc},
    {QPalette::ToolTipText, 0xff000000, 0xff000000},
    {QPalette::PlaceholderText, 0x80000000, 0x80000000},
}};
static_assert(designColors.size() <= QPalette::NColorRoles);

// The colours the window was designed in: the classic light desktop colours, the same under
// any theme, so that the fixed blue, red and navy texts keep their contrast to what lies behind
// them.
QPalette designPalette() {
    QPalette palette;
    auto set = [&palette](QPalette::ColorRole role, const PaletteColor& color) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, QColor::fromRgba(color.normal));
        palette.setColor(QPalette::Disabled, role, QColor::fromRgba(color.disabled));
    };
    for (const PaletteColor& color : designColors) set(color.role, color);
    // Every role, so that none falls back to the desktop's: those of later Qt versions (the
    // accent colour) stand in for the highlight.
    const auto highlight =
        std::find_if(designColors.begin(), designColors.end(),
                     [](const PaletteColor& c) { return c.role == QPalette::Highlight; });
    for (int role = static_cast<int>(designColors.size()); role < QPalette::NColorRoles; ++role)
        set(static_cast<QPalette::ColorRole>(role), *highlight);
    return palette;
}

// Fusion, with tabs as narrow as the six page captions need to share the page control's width,
// lists that drop down below their box showing as many items as each list asks for (a menu-like
// popup would ignore that count), and the design's colours in place of whatever palette the
// desktop's theme offers: Qt has the style polish the palette it starts from, and so the window
// keeps one palette that every widget shares.
class LayoutStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void polish(QPalette& palette) override {
        palette = designPalette();
        // Still Qt's own palette, not one the program set: nothing to resolve against.
        palette.setResolveMask(0);
    }
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// A desktop's integration may set the application's palette to its own when its colour scheme
// changes; the window's colours are part of its design, so the palette goes back to the one the
// style gives at once. A theme change that Qt itself announces reaches the style's palette anyway.
// Installed on the application, the filter sees every event, and acts on the application's palette
// only.
class PaletteKeeper : public QObject {
public:
    PaletteKeeper() : QObject(qApp) {
        qApp->installEventFilter(this);
        restore();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) restore();
        return false;
    }

private:
    static void restore() {
        // An empty palette sets nothing of its own: the application goes back to the style's.
        if (QApplication::palette() != designPalette()) QApplication::setPalette(QPalette());
    }
};

}  // namespace

void prepareApplication() {
    QApplication::setApplicationName(QString::fromUtf8(TForm1::ApplicationTitle));
    // Every place and size is in pixels; the layout was checked against Fusion's metrics, and a
    // desktop style with wider frames would cut texts off.
    QApplication::setStyle(new LayoutStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The style gives the design's palette; this keeps it when a desktop sets one of its own.
    new PaletteKeeper;
    // The window font everywhere, the error box and tooltips included: one face, loaded once.
    QApplication::setFont(fontFor(windowFont));
    // Lets a Wayland compositor find the desktop entry, and with it the icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopFileId));
    QIcon icon;
    icon.addPixmap(readPicture(applicationIcon, qApp->devicePixelRatio()));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

QPixmap readPicture(std::string_view resource, qreal devicePixelRatio) {
    const QString name =
        QString::fromUtf8(resource.data(), static_cast<qsizetype>(resource.size()));
    if (devicePixelRatio > 1.0) {
        // Dense screens get the picture drawn at twice the size, kept as PNG.
        QImageReader reader(name + QStringLiteral("@2x.png"), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        QPixmap pixmap = QPixmap::fromImage(reader.read());
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
    }
    // Stored decoded and uncompressed, so the resource's bytes are read where they lie.
    return QPixmap::fromImage(
        imageFromPixels(QResource(name + QStringLiteral(".pixels")).uncompressedData()));
}

char decimalSeparatorFrom(QStringView decimalPoint) {
    if (decimalPoint.size() != 1) return '.';
    return calc::decimalSeparatorFor(decimalPoint.front().unicode());
}

char systemDecimalSeparator() { return decimalSeparatorFrom(QLocale::system().decimalPoint()); }

void openWithDesktop(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

}  // namespace tolvane::view
