// Each page as a user feels it: one keystroke through TForm1 (model only, no view), the start-up
// restore and a language switch.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/form.h"
#include "scratch_settings.h"

namespace {

using tolvane::TForm1;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// A form after its start-up restore, as the user meets it.
struct RestoredForm {
    TForm1 form{[](const std::string&) {}};
    RestoredForm() {
        form.setSettingsFile(tolvane::settings::SettingsFile(tolvane::bench::scratchSettings()));
        form.Timer1.tick();
    }
};

// One keystroke per iteration, alternately a digit typed at the end of the edit and its removal:
// each is a real change of the page's input and runs the page's calculation.
void typeDigit(benchmark::State& state, tolvane::Edit TForm1::* edit,
               tolvane::Label TForm1::* result) {
    RestoredForm f;
    tolvane::Edit& e = f.form.*edit;
    const std::string base = e.text();
    const std::string longer = base + "1";
    const std::string before = (f.form.*result).caption();
    e.type(longer);
    if ((f.form.*result).caption() == before) {
        state.SkipWithError("a typed digit did not reach the page's result");
        return;
    }
    e.type(base);
    bool typed = false;
    for (auto _ : state) {
        e.type(typed ? base : longer);
        typed = !typed;
    }
}
BENCHMARK_CAPTURE(typeDigit, VideoRateLength, &TForm1::LeInput, &TForm1::Output);
BENCHMARK_CAPTURE(typeDigit, DiskSpaceLength, &TForm1::LeInput2, &TForm1::Output2);
BENCHMARK_CAPTURE(typeDigit, FrameWidth, &TForm1::PC16, &TForm1::PC9);

// "=" after "1 / 3": only the "=" is timed.
void pocketEquals(benchmark::State& state) {
    RestoredForm f;
    TForm1& form = f.form;
    for (auto _ : state) {
        form.Button1.click();
        form.Button12.click();
        form.Button3.click();
        const auto start = Clock::now();
        form.Itogo.click();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    if (form.CalcOut.text() == "3") state.SkipWithError("\"=\" did not compute");
}
BENCHMARK(pocketEquals)->UseManualTime();

// The first tick on a fresh form: the load (the file exists after the first iteration) and
// everything the restore recomputes.
void startupRestore(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 form([](const std::string&) {});
        form.setSettingsFile(tolvane::settings::SettingsFile(tolvane::bench::scratchSettings()));
        const auto start = Clock::now();
        form.Timer1.tick();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}
BENCHMARK(startupRestore)->UseManualTime();

void languageSwitch(benchmark::State& state) {
    RestoredForm f;
    int language = 0;
    for (auto _ : state) {
        language = 1 - language;
        f.form.LangBox.pick(language);
    }
}
BENCHMARK(languageSwitch);

}  // namespace
