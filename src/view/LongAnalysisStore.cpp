/*
 * Converts the analysis settings to and from text entries, one number per entry. Loading starts
 * from the defaults and overwrites a field only when its entry parses and passes that field's own
 * check, so one bad entry does not cost the others. Saving writes the same entry names, which must
 * stay equal in both functions.
 */
#include "view/LongAnalysisStore.h"

#include <charconv>
#include <cmath>
#include <string>

#include "analysis/RealFft.h"
#include "docview/CSettingsStore.h"

namespace {

const CString kSection("Analysis");

// Accepts an entry only if the whole text is one finite number: "0.5" gives 0.5, while "0.5x",
// "nan" and an empty text give nothing.
std::optional<double> StoredNumber(const CSettingsStore& store, const char* entry)
{
    if (!store.HasValue(kSection, CString(entry)))
        return std::nullopt;
    const std::string text(store.GetString(kSection, CString(entry), CString("")).GetString());
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void Store(CSettingsStore& store, const char* entry, double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars writes the shortest text that from_chars reads back as the same double. If it
    // failed, an empty text would be stored, which StoredNumber refuses, so the default would
    // apply.
    store.WriteString(kSection, CString(entry), CString(std::string(text, error == std::errc() ? end : text)));
}

} // namespace

analysis::LongAnalysisSettings LoadLongAnalysis(const CSettingsStore& store)
{
    analysis::LongAnalysisSettings s;
    using namespace analysis;
    // Ties the accepted lengths to the transform's limits at compile time; changing one without
    // the other stops the build.
    static_assert(kFrameLengthRange.low == RealFft::kMinLength && kFrameLengthRange.high == RealFft::kMaxLength);
    if (const auto v = StoredNumber(store, "Length"); v && kFrameLengthRange.Accepts(*v))
        s.length = static_cast<int>(*v);
    if (const auto v = StoredNumber(store, "Kind"); v && analysis::IsLongFrameKind(static_cast<int>(*v)))
        s.kind = static_cast<int>(*v);
    if (const auto v = StoredNumber(store, "KaiserBeta"); v && kKaiserBetaRange.Accepts(*v))
        s.parameters.kaiserBeta = *v;
    if (const auto v = StoredNumber(store, "GaussianSigma"); v && kGaussianSigmaRange.Accepts(*v))
        s.parameters.gaussianSigma = *v;
    if (const auto v = StoredNumber(store, "TukeyAlpha"); v && kTukeyAlphaRange.Accepts(*v))
        s.parameters.tukeyAlpha = *v;
    // The range is tested before the casts, so the enum receives only 0, 1 or 2; a stored 1.7 is
    // cut to 1.
    if (const auto v = StoredNumber(store, "Span"); v && *v >= 0 && *v <= 2)
        s.span = static_cast<analysis::SpanKind>(static_cast<int>(*v));
    if (const auto v = StoredNumber(store, "FromSeconds"); v && *v >= 0.0)
        s.fromSeconds = *v;
    // Zero is refused as an end, though it is a valid start above.
    if (const auto v = StoredNumber(store, "ToSeconds"); v && *v > 0.0)
        s.toSeconds = *v;
    if (const auto v = StoredNumber(store, "Overlap"); v && kOverlapRange.Accepts(*v))
        s.overlap = *v;
    if (const auto v = StoredNumber(store, "Average"); v && *v >= 0 && *v <= 2)
        s.average = static_cast<analysis::AverageKind>(static_cast<int>(*v));
    return s;
}

void SaveLongAnalysis(CSettingsStore& store, const analysis::LongAnalysisSettings& s)
{
    Store(store, "Length", s.length);
    Store(store, "Kind", s.kind);
    Store(store, "KaiserBeta", s.parameters.kaiserBeta);
    Store(store, "GaussianSigma", s.parameters.gaussianSigma);
    Store(store, "TukeyAlpha", s.parameters.tukeyAlpha);
    Store(store, "Span", static_cast<int>(s.span));
    // An unset time removes its entry; otherwise the value of an earlier save would return at the
    // next load. Zero could not stand for unset, as it is a valid start.
    if (s.fromSeconds)
        Store(store, "FromSeconds", *s.fromSeconds);
    else
        store.RemoveValue(kSection, CString("FromSeconds"));
    if (s.toSeconds)
        Store(store, "ToSeconds", *s.toSeconds);
    else
        store.RemoveValue(kSection, CString("ToSeconds"));
    Store(store, "Overlap", s.overlap);
    Store(store, "Average", static_cast<int>(s.average));
}
