// The number rules on the texts and values the pages meet every keystroke.

#include <benchmark/benchmark.h>

#include "calc/numbers.h"
#include "calc/real48.h"

namespace {

using namespace tolvane::calc;

// Each round parses the same padded text, spaces included; DoNotOptimize keeps the unused result
// from being dropped.
void integerText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseInteger(" 1440 "));
}
BENCHMARK(integerText);

// Times the rejected-text path: each round pays for the throw and the catch, and passing what() to
// DoNotOptimize keeps the handler from being discarded.
void integerTextError(benchmark::State& state) {
    for (auto _ : state) {
        try {
            parseInteger("12a");
        } catch (const tolvane::Error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(integerTextError);

void floatText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseFloat("133.33", '.'));
}
BENCHMARK(floatText);

// The same parse on a value written with an exponent.
void floatTextExponent(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseFloat("1.12589990684262E15", '.'));
}
BENCHMARK(floatTextExponent);

void numberDisplayWhole(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(formatNumber(474, '.'));
}
BENCHMARK(numberDisplayWhole);

// The value is computed once, outside the loop, so only the formatting is timed. A third has no
// finite decimal form.
void numberDisplayFraction(benchmark::State& state) {
    const Extended third = 1.0L / 3;
    for (auto _ : state) benchmark::DoNotOptimize(formatNumber(third, '.'));
}
BENCHMARK(numberDisplayFraction);

// Times rounding an Extended through Real48 and reading the rounded value back.
void sixByteReal(benchmark::State& state) {
    Extended v = 0.333333333333333L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Real48::round(v).value());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(sixByteReal);

}  // namespace
