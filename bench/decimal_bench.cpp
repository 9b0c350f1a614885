// Decimal add, multiply and divide against the machine arithmetic they replace, timed in the same
// run: every iteration times a batch of decimal operations and the same batch on int64 (add,
// multiply) or double (divide). Counters: decimal_ns and baseline_ns per operation and their
// ratio, so results compare across machines. The argument is the digit count of the operands:
// 10 is a typical amount with two fraction digits, 30 a long intermediate value.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"

namespace {

using pelmora77::value::Decimal;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kOperands = 64;
constexpr int kBatch = 256;

struct Operands {
  std::vector<Decimal> decimals;
  std::vector<int64_t> integers;  // the same amounts in hundredths where they fit
  std::vector<double> doubles;
};

// Amounts with `digits` digits, the last two after the point, none of them zero.
Operands make_operands(int digits, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> digit(1, 9);
  Operands operands;
  for (std::size_t i = 0; i < kOperands; ++i) {
    std::string text;
    for (int d = 0; d < digits; ++d) {
      if (d == digits - 2) text.push_back('.');
      text.push_back(static_cast<char>('0' + digit(random)));
    }
    Decimal value;
    pelmora77::value::parse_decimal(text.data(), text.size(), value);
    operands.decimals.push_back(value);
    // Only the last 15 digits for the machine baselines, so they never overflow.
    const std::string digits = value.digits();
    const std::string tail = digits.substr(digits.size() > 15 ? digits.size() - 15 : 0);
    operands.integers.push_back(std::stoll(tail) | 1);
    operands.doubles.push_back(std::stod(text));
  }
  return operands;
}

using DecimalOp = bool (*)(const Decimal&, const Decimal&, Decimal&);

template <typename Baseline>
void run_against_baseline(benchmark::State& state, DecimalOp decimal_op, Baseline baseline) {
  const int digits = static_cast<int>(state.range(0));
  const Operands a = make_operands(digits, 1);
  const Operands b = make_operands(digits, 2);
  Decimal out;
  double decimal_ns = 0;
  double baseline_ns = 0;
  int64_t operations = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) % kOperands;
      benchmark::DoNotOptimize(decimal_op(a.decimals[k], b.decimals[(k + 7) % kOperands], out));
    }
    const auto middle = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) % kOperands;
      baseline(a, b, k, (k + 7) % kOperands);
    }
    const auto end = Clock::now();
    decimal_ns += std::chrono::duration<double, std::nano>(middle - start).count();
    baseline_ns += std::chrono::duration<double, std::nano>(end - middle).count();
    operations += kBatch;
  }
  const double per_decimal = decimal_ns / static_cast<double>(operations);
  const double per_baseline = baseline_ns / static_cast<double>(operations);
  state.counters["decimal_ns"] = per_decimal;
  state.counters["baseline_ns"] = per_baseline;
  state.counters["ratio"] = per_baseline > 0 ? per_decimal / per_baseline : 0;
  state.SetItemsProcessed(operations);
}

bool divide(const Decimal& a, const Decimal& b, Decimal& out) {
  return pelmora77::value::decimal_divide(a, b, out) == pelmora77::value::DecimalStatus::ok;
}

void BM_DecimalAddVsInt64(benchmark::State& state) {
  run_against_baseline(state, pelmora77::value::decimal_add,
                       [](const Operands& a, const Operands& b, std::size_t i, std::size_t j) {
                         int64_t sum = a.integers[i];
                         benchmark::DoNotOptimize(sum += b.integers[j]);
                       });
}

void BM_DecimalMultiplyVsInt64(benchmark::State& state) {
  run_against_baseline(state, pelmora77::value::decimal_multiply,
                       [](const Operands& a, const Operands& b, std::size_t i, std::size_t j) {
                         // Cents times cents, scaled back as fixed-point money code would.
                         int64_t product =
                             (a.integers[i] % 100000000) * (b.integers[j] % 100000000);
                         benchmark::DoNotOptimize(product /= 100);
                       });
}

void BM_DecimalDivideVsDouble(benchmark::State& state) {
  run_against_baseline(state, divide,
                       [](const Operands& a, const Operands& b, std::size_t i, std::size_t j) {
                         double quotient = a.doubles[i];
                         benchmark::DoNotOptimize(quotient /= b.doubles[j]);
                       });
}

BENCHMARK(BM_DecimalAddVsInt64)->Arg(10)->Arg(30);
BENCHMARK(BM_DecimalMultiplyVsInt64)->Arg(10)->Arg(30);
BENCHMARK(BM_DecimalDivideVsDouble)->Arg(10)->Arg(30);

}  // namespace
