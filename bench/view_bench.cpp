// A keystroke as the user makes it, with the window attached: the key goes to the Qt widget, the
// widget hands it to the model, the page computes, and the view mirrors the labels that changed.
// Also the window's own costs around start-up: building it, and the restore with it attached.
// Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/form.h"
#include "app/view/desktop.h"
#include "app/view/main_window.h"
#include "scratch_settings.h"

namespace {

using tolvane::TForm1;
using tolvane::view::MainWindow;
using Clock = std::chrono::steady_clock;

// A form and its window as the user meets them: shown, restored, on the page asked for, and
// drawn, so that a measured keystroke repaints only what it changes.
struct ShownWindow {
    TForm1 form{[](const std::string&) {}};
    std::unique_ptr<MainWindow> window;

    explicit ShownWindow(tolvane::TabSheet TForm1::* page) {
        form.setSettingsFile(tolvane::settings::SettingsFile(tolvane::bench::scratchSettings()));
        window = std::make_unique<MainWindow>(form);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) std::abort();
        form.Timer1.tick();
        form.Tabs.setActivePage(form.*page);
        QCoreApplication::processEvents();
    }

    template <class W>
    W* widget(std::string_view name) const {
        return qobject_cast<W*>(window->widgetOf(name));
    }
};

double seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// One keystroke per iteration, alternately a digit typed at the end of the edit and its removal
// with Backspace: each is a real change of the page's input, recomputed and mirrored.
// `paint` also lets the event loop draw what changed.
void keystroke(benchmark::State& state, tolvane::TabSheet TForm1::* page,
               tolvane::Edit TForm1::* input, tolvane::Label TForm1::* result, bool paint) {
    ShownWindow shown(page);
    tolvane::Edit& edit = shown.form.*input;
    const tolvane::Label& label = shown.form.*result;
    auto* widget = shown.widget<QLineEdit>(edit.name());
    widget->setFocus();
    widget->end(false);

    const std::string before = label.caption();
    QTest::keyClick(widget, Qt::Key_1);
    if (label.caption() == before || shown.widget<QWidget>(label.name()) == nullptr) {
        state.SkipWithError("a typed digit did not reach the page's result");
        return;
    }
    QTest::keyClick(widget, Qt::Key_Backspace);

    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(widget, typed ? Qt::Key_Backspace : Qt::Key_1);
        typed = !typed;
        if (paint) QCoreApplication::processEvents();
    }
    if (widget->text().toStdString() != edit.text())
        state.SkipWithError("the widget and the model disagree");
}
BENCHMARK_CAPTURE(keystroke, VideoRateLength, &TForm1::TabSheet1, &TForm1::LeInput, &TForm1::Output,
                  false);
BENCHMARK_CAPTURE(keystroke, DiskSpaceLength, &TForm1::TabSheet2, &TForm1::LeInput2,
                  &TForm1::Output2, false);
BENCHMARK_CAPTURE(keystroke, FrameWidth, &TForm1::TabSheet3, &TForm1::PC16, &TForm1::PC9, false);
BENCHMARK_CAPTURE(keystroke, VideoRateLengthPainted, &TForm1::TabSheet1, &TForm1::LeInput,
                  &TForm1::Output, true);

// "=" after "1 / 3": only the "=" is timed.
void pocketEquals(benchmark::State& state) {
    ShownWindow shown(&TForm1::TabSheet5);
    TForm1& form = shown.form;
    auto* equals = shown.widget<QPushButton>("Itogo");
    auto* display = shown.widget<QLineEdit>("CalcOut");
    for (auto _ : state) {
        form.Button1.click();
        form.Button12.click();
        form.Button3.click();
        const auto start = Clock::now();
        QTest::mouseClick(equals, Qt::LeftButton);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    if (display->text().toStdString() != form.CalcOut.text() || form.CalcOut.text() == "3")
        state.SkipWithError("\"=\" did not reach the display");
}
BENCHMARK(pocketEquals)->UseManualTime();

// Building the window over a fresh form, as the program does before its event loop runs.
void windowBuild(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 form{[](const std::string&) {}};
        const auto start = Clock::now();
        auto window = std::make_unique<MainWindow>(form);
        state.SetIterationTime(seconds(Clock::now() - start));
        form.Timer1.setEnabled(false);
    }
}
BENCHMARK(windowBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first tick on a fresh form whose window is built but not yet on screen, as it usually is at
// start-up: the restore and what the view mirrors of it. The page the restore ends on is built
// later, when the window comes on screen.
void restoreWithWindow(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 form{[](const std::string&) {}};
        form.setSettingsFile(tolvane::settings::SettingsFile(tolvane::bench::scratchSettings()));
        MainWindow window(form);
        const auto start = Clock::now();
        form.Timer1.tick();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}
BENCHMARK(restoreWithWindow)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[]) {
    // Benchmarks need no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    tolvane::view::prepareApplication();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
