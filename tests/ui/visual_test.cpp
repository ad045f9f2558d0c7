// The look of the window, pixel for pixel: the window as it first comes up (before the start-up
// tick), every page in both languages after a first start, and an error box, each drawn offscreen
// and compared with its reference picture in tests/ui/reference/qt<major>.<minor>/, the set of the
// Qt the test runs on: Qt's minor versions draw their own styles' details (a scroll bar's arrows, a
// message box's icon and margins), and each Debian release has one. A difference fails with three
// pictures side by side: the reference, the picture taken, and a map of the pixels that differ.
//
//   tolvane_visual_test [--desktop plain|gtk-dark|dark-palette] [--renew] [--save DIR]
//                       [Qt Test options]
//
//   --desktop   what the desktop offers the program: nothing of its own (plain, the default); a
//               dark GTK theme (GTK needs a display, which tests/ui/dark_desktop.sh provides; the
//               window is still drawn offscreen); or a dark palette handed over through Qt, before
//               the window is built and again while it is on screen, as a desktop's colour scheme
//               reaches a program. The window must look the same under each.
//   --renew     after a deliberate change of the look: every picture that differs becomes the new
//               reference of the running Qt's set (scripts/renew-pictures).
//   --save DIR  writes every picture taken into DIR as well, for a person to look at.

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVersionNumber>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/session/ending.h"
#include "app/view/desktop.h"
#include "app/view/font_book.h"
#include "fixture.h"

namespace {

using tolvane::testing::hangLimitMs;
using tolvane::testing::StartTimer;
using tolvane::testing::WindowFixture;

enum class Desktop { Plain, GtkDark, DarkPalette };

struct Options {
    Desktop desktop = Desktop::Plain;
    QString desktopName = QStringLiteral("plain");
    bool renew = false;
    QString saveDir;
    QStringList qtTestArguments;
};

std::optional<Options> parseOptions(int argc, char* argv[]) {
    Options options;
    options.qtTestArguments << QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--renew") {
            options.renew = true;
        } else if (arg == "--save" && i + 1 < argc) {
            options.saveDir = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--desktop" && i + 1 < argc) {
            const std::string_view name = argv[++i];
            if (name == "plain")
                options.desktop = Desktop::Plain;
            else if (name == "gtk-dark")
                options.desktop = Desktop::GtkDark;
            else if (name == "dark-palette")
                options.desktop = Desktop::DarkPalette;
            else
                return std::nullopt;
            options.desktopName = QString::fromLatin1(name.data(), qsizetype(name.size()));
        } else if (arg == "--save" || arg == "--desktop") {
            return std::nullopt;
        } else {
            options.qtTestArguments << QString::fromLocal8Bit(argv[i]);
        }
    }
    return options;
}

constexpr const char* pinnedMark = "TOLVANE_VISUAL_TEST_PINNED";

// Everything besides the program that the pictures depend on: the platform, the fonts and how
// they are drawn, the scale, the processor's drawing routines, the locale and the desktop's theme.
// Qt reads some of it while its libraries load, so the program starts itself again with it pinned.
void pinEnvironment(Desktop desktop, char* argv[]) {
    if (std::getenv(pinnedMark)) return;
    for (const char* name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
          "QT_USE_PHYSICAL_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME",
          "WAYLAND_DISPLAY"})
        ::unsetenv(name);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("FONTCONFIG_FILE", TOLVANE_VISUAL_FONTCONFIG, 1);
    // Results with a decimal point show it as the C locale writes it.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The routines every x86-64 processor has: a faster one may blend an edge a shade apart.
    ::setenv("QT_NO_CPU_FEATURE",
             "sse3 ssse3 fma sse4.1 sse4.2 movbe popcnt aes avx f16c bmi avx2 bmi2 avx512f "
             "avx512dq avx512ifma avx512cd avx512bw avx512vl avx512vbmi avx512vbmi2 gfni vaes "
             "avx512vnni avx512bitalg avx512vpopcntdq",
             1);
    if (desktop == Desktop::GtkDark) {
        ::setenv("QT_QPA_PLATFORMTHEME", "gtk3", 1);
        ::setenv("GTK_THEME", "Adwaita:dark", 1);
        ::setenv("GDK_BACKEND", "x11", 1);
    }
    ::setenv(pinnedMark, "1", 1);
    ::execv("/proc/self/exe", argv);
    std::perror("tolvane_visual_test: starting again with the pinned environment");
    std::exit(2);
}

// A dark colour scheme as a desktop hands it to its programs.
QPalette darkPalette() {
    const QColor text(0xef, 0xf0, 0xf1), window(0x31, 0x36, 0x3b), base(0x23, 0x26, 0x29);
    QPalette palette(text, window, window.lighter(150), window.darker(150), window.darker(120),
                     text, Qt::white, base, window);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

// The contrast of two colours as the accessibility guidelines measure it, from 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& color) {
        auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The texts of a box or window that stand out from what lies behind them by less than the
// accessibility guidelines ask (4.5:1), each as "text: colour on colour, ratio"; and how many
// texts were looked at.
QStringList faintTexts(const QWidget& window, int* looked) {
    QStringList faint;
    *looked = 0;
    auto check = [&](const QString& text, const QPalette& palette, QPalette::ColorRole fore,
                     QPalette::ColorRole back) {
        if (text.isEmpty()) return;
        ++*looked;
        const double ratio = contrast(palette.color(fore), palette.color(back));
        if (ratio < 4.5)
            faint << QStringLiteral("%1: %2 on %3, %4:1")
                         .arg(text, palette.color(fore).name(), palette.color(back).name())
                         .arg(ratio, 0, 'f', 2);
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        check(label->text(), label->palette(), QPalette::WindowText, QPalette::Window);
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        check(button->text(), button->palette(), QPalette::ButtonText, QPalette::Button);
    return faint;
}

// A palette as a desktop's integration sets it on the application: every colour its own.
QPalette setInFull(const QPalette& offered) {
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setColor(g, r, offered.color(g, r));
        }
    return palette;
}

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The widget as the next paint would show it: once the events its last changes posted are
// handled (a page just built lays out its scroll areas on such events).
QImage picture(QWidget& widget) {
    QCoreApplication::sendPostedEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture taken, faint where it matches the reference and red where it does not; a pixel that
// only one of the two has counts as differing.
QImage differenceMap(const QImage& expected, const QImage& got, int* differing, QRect* bounds) {
    QImage map(expected.size().expandedTo(got.size()), QImage::Format_RGB32);
    *differing = 0;
    *bounds = QRect();
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            const bool same =
                expected.valid(x, y) && got.valid(x, y) && expected.pixel(x, y) == got.pixel(x, y);
            if (same) {
                const int grey = 192 + qGray(got.pixel(x, y)) / 4;
                map.setPixel(x, y, qRgb(grey, grey, grey));
            } else {
                map.setPixel(x, y, qRgb(255, 0, 0));
                ++*differing;
                *bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return map;
}

class VisualTest : public QObject {
    Q_OBJECT
public:
    VisualTest(Options options, QPalette desktopPalette)
        : options_(std::move(options)), desktopPalette_(std::move(desktopPalette)) {}

private slots:
    void initTestCase() {
        tolvane::view::prepareApplication();
        // An edit's cursor that does not blink is drawn the same at any moment, and a pointer
        // away from the window lights nothing up.
        QApplication::setCursorFlashTime(0);
        QCursor::setPos(0, 0);
        QCOMPARE(qApp->devicePixelRatio(), 1.0);
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
        QVERIFY2(QFontInfo(tolvane::view::fontFor(tolvane::view::windowFont)).family() ==
                     QStringLiteral("Liberation Sans"),
                 "the window's face is missing: scripts/setup installs fonts-liberation2");
        QVERIFY(QDir(differencesDir()).removeRecursively());
    }

    void the_window_looks_as_its_reference_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("page");
        QTest::newRow("first-start") << -1 << -1;
        // Named after the pages' creation captions: "Prop.Calc." is propcalc.
        const tolvane::TForm1 form([](const std::string&) {});
        const auto& pages = form.Tabs.pages();
        for (const auto& [language, name] :
             {std::pair{tolvane::lang::Language::Russian, "russian"},
              std::pair{tolvane::lang::Language::English, "english"}})
            for (std::size_t page = 0; page < pages.size(); ++page) {
                std::string caption;
                for (char c : pages[page]->caption())
                    if (std::isalpha(static_cast<unsigned char>(c)))
                        caption += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::string row =
                    std::string(name) + "-" + std::to_string(page + 1) + "-" + caption;
                QTest::newRow(row.c_str()) << static_cast<int>(language) << static_cast<int>(page);
            }
    }

    // The first start, before its tick: the creation texts on the Help! page. The pages: after a
    // first start, which restores the default settings in Russian, and after picking English.
    void the_window_looks_as_its_reference() {
        QFETCH(int, language);
        QFETCH(int, page);
        offerDesktopPalette();
        WindowFixture f(language < 0 ? StartTimer::No : StartTimer::Yes);
        // As the program starts: the tick runs before the window first comes on screen, and each
        // page is built when first shown.
        QVERIFY(f.show());
        if (language >= 0) {
            QVERIFY(QTest::qWaitFor([&f] { return !f.form.Timer1.enabled(); }, hangLimitMs));
            if (f.form.LangBox.position() != language)
                f.pickLanguage(static_cast<tolvane::lang::Language>(language));
            f.showPage(*f.form.Tabs.pages().at(static_cast<std::size_t>(page)));
            QVERIFY(f.errors.empty());
        }
        offerDesktopPalette();
        compareWithReference(QString::fromLatin1(QTest::currentDataTag()), picture(*f.window));
    }

    void an_error_box_looks_as_its_reference() {
        offerDesktopPalette();
        WindowFixture f;
        QVERIFY(f.show());
        offerDesktopPalette();
        QImage got;
        QStringList faint;
        int texts = 0;
        // Should the box not come up as expected, whatever is modal is closed rather than waited
        // for.
        QTimer::singleShot(hangLimitMs, f.window.get(), [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        QTimer::singleShot(0, f.window.get(), [&got, &faint, &texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (QTest::qWaitForWindowActive(box, hangLimitMs)) got = picture(*box);
            faint = faintTexts(*box, &texts);
            box->button(QMessageBox::Ok)->click();
        });
        tolvane::session::Ending ending;
        ending.errorSink([&f] { return f.window.get(); })("'abc' is not a valid integer value.");
        QVERIFY2(!got.isNull(), "the error box did not come up");
        // A GTK desktop gives the box its own icons, on the button too; its texts keep the
        // window's colours, and a contrast of at least 4.5:1 to what lies behind them.
        if (options_.desktop == Desktop::GtkDark) {
            QCOMPARE(texts, 2);  // the message and the button
            QCOMPARE(faint, QStringList());
            return;
        }
        compareWithReference(QStringLiteral("error-box"), got);
    }

private:
    // What a desktop does to the palette: once before the window is built, once while it is on
    // screen.
    void offerDesktopPalette() const {
        if (options_.desktop != Desktop::Plain) QApplication::setPalette(desktopPalette_);
    }

    // The references of the Qt the test runs on, not of the one it was built with: a library
    // upgraded under a build draws as the newer Qt does.
    static QString qtMinorVersion() {
        const QVersionNumber version = QLibraryInfo::version();
        return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
    }

    static QString referenceDir() {
        return QStringLiteral(TOLVANE_VISUAL_REFERENCES "/qt") + qtMinorVersion() +
               QStringLiteral("/");
    }

    QString differencesDir() const {
        return QStringLiteral(TOLVANE_VISUAL_DIFFERENCES "/") + options_.desktopName;
    }

    void compareWithReference(const QString& name, const QImage& got) {
        if (!options_.saveDir.isEmpty()) {
            QVERIFY(QDir().mkpath(options_.saveDir));
            QVERIFY(got.save(QDir(options_.saveDir).filePath(name + QStringLiteral(".png"))));
        }
        const QString reference = referenceDir() + name + QStringLiteral(".png");
        QImage expected(reference);
        if (!expected.isNull()) expected = expected.convertToFormat(QImage::Format_RGB32);
        if (expected == got) return;
        if (options_.renew) {
            QVERIFY(QDir().mkpath(referenceDir()));
            QVERIFY2(got.save(reference), qPrintable(QStringLiteral("cannot write ") + reference));
            std::printf("renewed %s\n", qPrintable(reference));
            return;
        }

        int differing = 0;
        QRect bounds;
        const QImage map = differenceMap(expected, got, &differing, &bounds);
        const QDir dir(differencesDir());
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString base = dir.filePath(name);
        if (!expected.isNull()) QVERIFY(expected.save(base + QStringLiteral("-expected.png")));
        QVERIFY(got.save(base + QStringLiteral("-got.png")));
        QVERIFY(map.save(base + QStringLiteral("-difference.png")));
        if (expected.isNull())
            QFAIL(
                qPrintable(QStringLiteral("%1: there is no reference picture %2; the picture taken "
                                          "is %3-got.png. scripts/renew-pictures, run where Qt "
                                          "%4 is installed, makes it the reference.")
                               .arg(name, reference, base, qtMinorVersion())));
        QFAIL(qPrintable(
            QStringLiteral("%1: %2 pixels differ from %3, within %4x%5 at %6,%7 (reference %8x%9, "
                           "taken %10x%11). The reference, the picture taken and a map of the "
                           "pixels that differ are %12-expected.png, %12-got.png and "
                           "%12-difference.png. After a deliberate change of the look, "
                           "scripts/renew-pictures makes the pictures taken the new references.")
                .arg(name)
                .arg(differing)
                .arg(reference)
                .arg(bounds.width())
                .arg(bounds.height())
                .arg(bounds.x())
                .arg(bounds.y())
                .arg(expected.width())
                .arg(expected.height())
                .arg(got.width())
                .arg(got.height())
                .arg(base)));
    }

    Options options_;
    QPalette desktopPalette_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s [--desktop plain|gtk-dark|dark-palette] [--renew] [--save DIR] "
                     "[Qt Test options]\n",
                     argv[0]);
        return 2;
    }
    pinEnvironment(options->desktop, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    // What the desktop offers before the program sets its own palette. A dark theme that did not
    // arrive would leave this test comparing the light window with itself.
    const QPalette offered = setInFull(
        options->desktop == Desktop::DarkPalette ? darkPalette() : QApplication::palette());
    if (options->desktop != Desktop::Plain && !isDark(offered)) {
        std::fprintf(stderr,
                     "tolvane_visual_test: the desktop offers no dark palette; the GTK theme needs "
                     "qt6-gtk-platformtheme and a display (DISPLAY is '%s')\n",
                     qPrintable(qEnvironmentVariable("DISPLAY")));
        return 1;
    }

    VisualTest test(*options, offered);
    return QTest::qExec(&test, options->qtTestArguments);
}

#include "visual_test.moc"
