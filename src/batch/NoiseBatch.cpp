#include "batch/NoiseBatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "batch/NumberColumns.h"
#include "compute/WideReal.h"

namespace {
// The verdicts in the order a count lists them.
constexpr NoiseVerdict kVerdicts[] = {NoiseVerdict::Detected, NoiseVerdict::SpacingTooSmall,
                                      NoiseVerdict::SpacingTooLarge, NoiseVerdict::FunctionFailed};

std::size_t verdictIndex(NoiseVerdict verdict)
{
    return std::size_t(std::find(std::begin(kVerdicts), std::end(kVerdicts), verdict) -
                       std::begin(kVerdicts));
}

void appendNumber(std::string &line, double value)
{
    char text[32];
    line.append(text, writeNumber(text, value));
}

// A noise estimate: as a Double where it is one (17 digits), beyond the
// Double range as the extended number it is (21 digits).
void appendNumber(std::string &line, long double value)
{
    char text[kWideTextSize];
    const bool isDouble = std::isfinite(static_cast<double>(value));
    line.append(text, writeWide(text, value, isDouble ? 17 : 21));
}
} // namespace

NoiseColumns::NoiseColumns(const std::vector<Experiment> &experiments)
{
    for (const Experiment &experiment : experiments)
        if (std::none_of(m_experiments.begin(), m_experiments.end(),
                         [&](const Experiment &e) { return e.precision == experiment.precision; }))
            m_experiments.push_back(experiment);
    m_failures.assign(m_experiments.size(), 0);
    m_verdicts.assign(m_experiments.size(), std::vector<std::int64_t>(std::size(kVerdicts), 0));
}

void NoiseColumns::appendHeader(std::string &line) const
{
    for (const Experiment &experiment : m_experiments) {
        const std::string name(precisionInfo(experiment.precision).name);
        line += "\tnoise/" + name + "\tnoise_evaluations/" + name;
    }
}

void NoiseColumns::appendRow(std::string &line, double x)
{
    for (std::size_t p = 0; p < m_experiments.size(); ++p) {
        const NoiseEstimate estimate = estimateNoise(m_experiments[p], x);
        ++m_verdicts[p][verdictIndex(estimate.verdict)];
        line += '\t';
        if (estimate.noise) {
            appendNumber(line, *estimate.noise);
        } else {
            line += "fail";
            ++m_failures[p];
        }
        line += '\t' + std::to_string(estimate.evaluations);
    }
}

void NoiseColumns::reportFailures(int err, std::int64_t points) const
{
    for (std::size_t p = 0; p < m_experiments.size(); ++p) {
        if (m_failures[p] == 0)
            continue;
        const std::vector<std::int64_t> &counts = m_verdicts[p];
        const auto most = std::max_element(counts.begin() + 1, counts.end());
        const NoiseVerdict reason = kVerdicts[std::size_t(most - counts.begin())];
        writeQuietly(err, "noise/" + std::string(precisionInfo(m_experiments[p].precision).name) +
                              ": " + std::to_string(m_failures[p]) + " of " +
                              std::to_string(points) +
                              " points failed: " + std::string(noiseVerdictText(reason)) + '\n');
    }
}

void writeNoiseAt(OutputFile &out, const std::vector<Experiment> &experiments, double x)
{
    std::vector<Precision> seen;
    std::string &text = out.buffer();
    text += "precision\tnoise\tnoise_evaluations\tspacing\treason\n";
    for (const Experiment &experiment : experiments) {
        if (std::find(seen.begin(), seen.end(), experiment.precision) != seen.end())
            continue;
        seen.push_back(experiment.precision);
        const NoiseEstimate estimate = estimateNoise(experiment, x);
        text += precisionInfo(experiment.precision).name;
        text += '\t';
        if (estimate.noise)
            appendNumber(text, *estimate.noise);
        else
            text += "fail";
        text += '\t' + std::to_string(estimate.evaluations) + '\t';
        appendNumber(text, estimate.spacing);
        text += '\t';
        text += noiseVerdictText(estimate.verdict);
        text += '\n';
        out.written();
    }
}
