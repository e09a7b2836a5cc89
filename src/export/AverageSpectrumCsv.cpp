/*
 * Formats a one-sided spectrum as CSV, splitting its rows into consecutive ranges that are handed
 * out to the cores. Each part appends only to its own string, so the parts need no lock, and
 * joining them in index order gives the table with one header.
 */
#include "export/AverageSpectrumCsv.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/SampleFullScale.h"
#include "plot/DoubleText.h"

namespace exporting {

namespace {

// Rows k = first .. end - 1.
void AppendRows(const analysis::AveragedSpectrum& spectrum, double fullScale, std::size_t first, std::size_t end,
                std::string& text)
{
    text.reserve(text.size() + (end - first) * 80);
    for (std::size_t k = first; k < end; ++k) {
        // Bin 1 of a 256-point frame at 48000 Hz gives 187.5.
        const double frequency = static_cast<double>(k) * spectrum.sampleRateHz / spectrum.length;
        text += std::to_string(k);
        text += ',';
        AppendDouble17(text, frequency);
        text += ',';
        AppendDouble17(text, analysis::PowerLevelDb(spectrum.power[k], fullScale));
        text += ',';
        AppendDouble17(text, analysis::PowerLevelDb(spectrum.density[k], fullScale));
        text += '\n';
    }
}

// Below this many rows a part costs less than handing it out.
constexpr std::size_t kRowsPerPart = 8192;

} // namespace

std::vector<std::string> AverageSpectrumCsvParts(const analysis::AveragedSpectrum& spectrum, double fullScale)
{
    // The power values set the row count, so density must hold at least as many.
    const std::size_t rows = spectrum.power.size();
    const auto cores = static_cast<std::size_t>(analysis::GrantedCores());
    // Several parts a core, so that the slower cores hold up nothing.
    const std::size_t parts = std::clamp<std::size_t>(rows / kRowsPerPart, 1, 4 * cores);
    std::vector<std::string> texts(parts);
    // Stored before the parts run, since part 0 appends its rows after it; an empty spectrum gives
    // this line alone.
    texts[0] = "bin,frequency_hz,level_dbfs,density_dbfs_hz\n";
    analysis::RunPartsOnCores(static_cast<int>(parts), [&](int part) {
        const auto p = static_cast<std::size_t>(part);
        // Each range starts where the previous one ended: 20000 rows in 2 parts give rows 0 to
        // 9999 and 10000 to 19999.
        AppendRows(spectrum, fullScale, rows * p / parts, rows * (p + 1) / parts, texts[p]);
    });
    return texts;
}

std::string AverageSpectrumCsv(const analysis::AveragedSpectrum& spectrum, double fullScale)
{
    const std::vector<std::string> parts = AverageSpectrumCsvParts(spectrum, fullScale);
    std::size_t size = 0;
    for (const std::string& part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string& part : parts)
        text += part;
    return text;
}

} // namespace exporting
