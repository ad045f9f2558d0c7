#include "app/view/desktop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QUrl>
#include <array>
#include <cerrno>
#include <csignal>

#include "app/form.h"
#include "app/view/font_book.h"
#include "app/view/picture_pixels.h"
#include "calc/numbers.h"

namespace tolvane::view {

namespace {

// Fusion, with tabs as narrow as the six page captions need to share the page control's width,
// and lists that drop down below their box showing as many items as each list asks for (a
// menu-like popup would ignore that count).
class LayoutStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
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

}  // namespace

void prepareApplication() {
    QApplication::setApplicationName(QString::fromUtf8(TForm1::ApplicationTitle));
    // Every place and size is in pixels; the layout was checked against Fusion's metrics, and a
    // desktop style with wider frames would cut texts off.
    QApplication::setStyle(new LayoutStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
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

ErrorSink errorBoxSink(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](const std::string& text) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TForm1::ApplicationTitle),
                        QString::fromStdString(text), QMessageBox::Ok, parent ? parent() : nullptr);
        box.exec();
    };
}

void openWithDesktop(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

namespace {

constexpr std::array<int, 3> endingSignals{SIGTERM, SIGINT, SIGHUP};
std::array<int, 2> signalPipe{-1, -1};
std::array<struct sigaction, endingSignals.size()> previousActions{};
volatile std::sig_atomic_t signalReceived = 0;

void onEndingSignal(int) {
    const int saved = errno;
    signalReceived = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe.data()) !=
        0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, qApp,
                     [onSignal = std::move(onSignal)] {
                         char bytes[16];
                         while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
                         }
                         if (onSignal) onSignal();
                     });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        ::sigaction(endingSignals[i], &action, &previousActions[i]);
}

bool TerminationSignals::received() const { return signalReceived != 0; }

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        ::sigaction(endingSignals[i], &previousActions[i], nullptr);
    notifier_.reset();
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace tolvane::view
