#pragma once

// The one performance table that scripts/bench prints. Each benchmark program prints its own
// rows of it: a figure, the reference measured beside it in the same run (so that the ratio
// holds on a busy machine), and the goal. Timings come from rounds that alternate between a
// figure and its reference; the figures are medians over the rounds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace mud::bench {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// Nearest rank: the smallest value that `p` percent of the values do not exceed.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(v.size()));
    const size_t i = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(v.size())));
    return v[i - 1];
}

inline std::string fmt(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// "0.412 ms" with three significant decimals below 10 ms, one above.
inline std::string ms(double v) {
    return fmt(v < 10 ? "%.3f ms" : "%.1f ms", v);
}

inline std::string ratio(double v) {
    return fmt("%.2f", v);
}

struct Row {
    std::string figure;
    std::string measured;
    std::string reference = "-";  // what was measured beside it, in the same run
    std::string ratio = "-";
    std::string goal = "-";
    std::string verdict = "-";  // met, MISSED, or n/a
};

inline std::string verdict(bool met) {
    return met ? "met" : "MISSED";
}

// A figure that cannot be measured yet in this tree.
inline Row notAvailable(std::string figure, std::string needs, std::string goal) {
    return Row{std::move(figure), "n/a (needs " + needs + ")", "-", "-", std::move(goal), "n/a"};
}

inline void printHeader() {
    std::printf("| figure | measured | reference (same run) | ratio | goal | verdict |\n");
    std::printf("|---|---|---|---|---|---|\n");
}

inline void print(const Row& r) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.measured.c_str(),
                r.reference.c_str(), r.ratio.c_str(), r.goal.c_str(), r.verdict.c_str());
    std::fflush(stdout);
}

}  // namespace mud::bench
