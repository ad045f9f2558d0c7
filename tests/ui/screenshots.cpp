// Saves a picture of every page for a person to look at: in the creation texts, in Russian, in
// English, and as after a first start with the default settings.
//   tolvane_screenshots DIR
// Run it on a real display (Xvfb will do) to see the fonts the program gets there.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/form.h"
#include "app/view/desktop.h"
#include "app/view/main_window.h"
#include "lang/captions.h"

namespace {

bool shootPages(tolvane::TForm1& form, tolvane::view::MainWindow& window, const QDir& dir,
                const QString& suffix) {
    const auto& pages = form.Tabs.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        form.Tabs.setActivePage(*pages[i]);
        QTest::qWait(50);
        const QString file = dir.filePath(
            QStringLiteral("%1-%2%3.png")
                .arg(i + 1)
                .arg(QString::fromUtf8(pages[i]->name().data(),
                                       static_cast<qsizetype>(pages[i]->name().size())))
                .arg(suffix));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tolvane::view::prepareApplication();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;

    auto report = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    {
        // Picking the language saves the settings: into a folder of its own, not the caller's.
        const QTemporaryDir settings;
        tolvane::TForm1 form(report);
        form.setSettingsFile(tolvane::settings::SettingsFile(
            settings.filePath(QStringLiteral("Tolvane.ini")).toStdString()));
        form.Timer1.setEnabled(false);  // the creation texts, not a restored state
        tolvane::view::MainWindow window(form);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        if (!shootPages(form, window, dir, QString())) return 1;
        form.LangBox.pick(static_cast<int>(tolvane::lang::Language::Russian));
        if (!shootPages(form, window, dir, QStringLiteral("-ru"))) return 1;
        form.LangBox.pick(static_cast<int>(tolvane::lang::Language::English));
        if (!shootPages(form, window, dir, QStringLiteral("-en"))) return 1;
    }
    // As after a first start: the default settings restored, their results computed.
    const QTemporaryDir settings;
    tolvane::TForm1 form(report);
    form.setSettingsFile(tolvane::settings::SettingsFile(
        settings.filePath(QStringLiteral("Tolvane.ini")).toStdString()));
    tolvane::view::MainWindow window(form);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    if (!QTest::qWaitFor([&form] { return !form.Timer1.enabled(); })) return 1;
    return shootPages(form, window, dir, QStringLiteral("-restored")) ? 0 : 1;
}
