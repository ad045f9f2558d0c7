#pragma once

// A fresh form and window for one test: the errors the form reports are recorded instead of shown,
// the settings file lives in a temporary folder, and the start-up timer is held unless the test
// asks for it, so that the window shows its creation state.

#include <QAbstractItemView>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/view/main_window.h"
#include "lang/captions.h"

namespace tolvane::testing {

// How long a test waits for something that must happen: only a hang takes this long, however
// loaded the machine.
inline constexpr int hangLimitMs = 60000;

enum class StartTimer { No, Yes };

struct WindowFixture {
    explicit WindowFixture(StartTimer startTimer = StartTimer::No) {
        form.setSettingsFile(settings::SettingsFile(dir.filePath("Tolvane.ini").toStdString()));
        if (startTimer == StartTimer::No) form.Timer1.setEnabled(false);
        window = std::make_unique<view::MainWindow>(form);
    }

    bool show() {
        window->show();
        return QTest::qWaitForWindowActive(window.get(), hangLimitMs);
    }

    // Selects a page as the program does; the view builds it.
    void showPage(TabSheet& page) { form.Tabs.setActivePage(page); }

    // Picks a language in the language list as a user does: the inputs go back to what the start
    // loaded, the captions follow, and the settings are saved into this fixture's folder.
    void pickLanguage(lang::Language language) {
        form.LangBox.pick(static_cast<std::int32_t>(language));
    }

    template <class W>
    W* widget(std::string_view name) const {
        return qobject_cast<W*>(window->widgetOf(name));
    }

    QTemporaryDir dir;
    std::vector<std::string> errors;
    TForm1 form{[this](const std::string& text) { errors.push_back(text); }};
    std::unique_ptr<view::MainWindow> window;
};

// Opens a list the way a user does, by clicking it, and picks one of its items with the mouse.
inline bool pickWithMouse(QComboBox& combo, int index) {
    QTest::mouseClick(&combo, Qt::LeftButton);
    QAbstractItemView* view = combo.view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, hangLimitMs)) return false;
    const QPoint item = view->visualRect(view->model()->index(index, 0)).center();
    // For a while after the click that opened it, the list takes a release only once the pointer
    // has moved off the place of that click, as a hand does on its way to an item.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, item);
    QTest::mouseMove(view->viewport(), item);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, item);
    return QTest::qWaitFor([view] { return !view->isVisible(); }, hangLimitMs);
}

}  // namespace tolvane::testing
