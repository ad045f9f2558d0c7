#pragma once

// A fresh form and window for one test: the errors the form reports are recorded instead of shown,
// the settings file lives in a temporary folder, and the start-up timer is held unless the test
// asks for it, so that the window shows its creation state.

#include <QAbstractItemView>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/view/main_window.h"
#include "lang/captions.h"

namespace tolvane::testing {

enum class StartTimer { No, Yes };

struct WindowFixture {
    explicit WindowFixture(StartTimer startTimer = StartTimer::No) {
        form.setSettingsFile(settings::SettingsFile(dir.filePath("Tolvane.ini").toStdString()));
        if (startTimer == StartTimer::No) form.Timer1.setEnabled(false);
        window = std::make_unique<view::MainWindow>(form);
    }

    bool show() {
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Selects a page as the program does; the view builds it.
    void showPage(TabSheet& page) { form.Tabs.setActivePage(page); }

    template <class W>
    W* widget(std::string_view name) const {
        return qobject_cast<W*>(window->widgetOf(name));
    }

    QTemporaryDir dir;
    std::vector<std::string> errors;
    TForm1 form{[this](const std::string& text) { errors.push_back(text); }};
    std::unique_ptr<view::MainWindow> window;
};

// The captions of one language, written through the model as the language switch does.
inline void applyCaptions(TForm1& form, lang::Language language) {
    for (const lang::CaptionRow& row : lang::CaptionTable) {
        Control* control = form.find(row.control);
        if (auto* label = dynamic_cast<Label*>(control)) label->setCaption(row.text(language));
        if (auto* button = dynamic_cast<Button*>(control)) button->setCaption(row.text(language));
        if (auto* sheet = dynamic_cast<TabSheet*>(control)) sheet->setCaption(row.text(language));
    }
}

// Opens a list the way a user does, by clicking it, and clicks one of its items.
inline bool pickWithMouse(QComboBox& combo, int index) {
    QTest::mouseClick(&combo, Qt::LeftButton);
    QAbstractItemView* view = combo.view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); })) return false;
    // The open list ignores a release that comes right after the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint item = view->visualRect(view->model()->index(index, 0)).center();
    QTest::mouseMove(view->viewport(), item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

}  // namespace tolvane::testing
