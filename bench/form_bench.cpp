// Each page as a user feels it: one keystroke through TForm1 (model only, no view), the start-up
// restore and a language switch.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/form.h"

namespace {

using tolvane::TForm1;

// The settings file goes to a scratch directory, never into the working directory.
std::string scratchSettings() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-bench-XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir + "/Tolvane.ini";
}

// A form after its start-up restore, as the user meets it.
struct RestoredForm {
    TForm1 form{[](const std::string&) {}};
    RestoredForm() {
        form.setSettingsFile(tolvane::settings::SettingsFile(scratchSettings()));
        form.Timer1.tick();
    }
};

// Typing one more digit, then taking it back: two keystrokes, each a real change.
void typeDigit(benchmark::State& state, tolvane::Edit TForm1::*edit) {
    RestoredForm f;
    tolvane::Edit& e = f.form.*edit;
    const std::string base = e.text();
    const std::string longer = base + "1";
    for (auto _ : state) {
        e.type(longer);
        e.type(base);
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK_CAPTURE(typeDigit, VideoRateLength, &TForm1::LeInput);
BENCHMARK_CAPTURE(typeDigit, DiskSpaceLength, &TForm1::LeInput2);
BENCHMARK_CAPTURE(typeDigit, FrameWidth, &TForm1::PC16);

void pocketEquals(benchmark::State& state) {
    RestoredForm f;
    TForm1& form = f.form;
    for (auto _ : state) {
        state.PauseTiming();
        form.Button1.click();
        form.Button12.click();
        form.Button3.click();
        state.ResumeTiming();
        form.Itogo.click();
    }
}
BENCHMARK(pocketEquals);

void startupRestore(benchmark::State& state) {
    scratchSettings();
    for (auto _ : state) {
        state.PauseTiming();
        auto* form = new TForm1([](const std::string&) {});
        form->setSettingsFile(tolvane::settings::SettingsFile(scratchSettings()));
        state.ResumeTiming();
        form->Timer1.tick();
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
}
BENCHMARK(startupRestore);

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
