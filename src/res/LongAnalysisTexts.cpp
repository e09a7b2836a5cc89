/*
 * Words the plot's caption for the analysis settings: window and length, then for an average its
 * span and its method.
 */
#include "res/LongAnalysisTexts.h"

#include "view/NumberFormat.h"
#include "view/WindowKind.h"

const char* LongKindCaption(int kind)
{
    static const char* const kCaptions[] = {"Flat-top窓", "Kaiser窓", "Gaussian窓", "Tukey窓"};
    // The captions are indexed from kFlatTopWindow, so they must stand in the order of the long
    // kinds.
    if (analysis::IsLongFrameKind(kind))
        return kCaptions[kind - analysis::kFlatTopWindow];
    return WindowKind::Caption(kind);
}

std::string LongAnalysisCaption(const analysis::LongAnalysisSettings& settings)
{
    std::string caption = std::string(LongKindCaption(settings.kind)) + "  N=" + std::to_string(settings.length);
    if (!settings.IsAverage())
        return caption;
    if (settings.span == analysis::SpanKind::Whole) {
        caption += "  全体の";
    } else {
        // A missing start reads as 0 and a missing end stays blank: from 1.5 with no end gives
        // "1.5～秒の".
        caption += "  " + (settings.fromSeconds ? FormatGeneral(*settings.fromSeconds, 0, 6) : std::string("0")) + "～" +
                   (settings.toSeconds ? FormatGeneral(*settings.toSeconds, 0, 6) : std::string("")) + "秒の";
    }
    switch (settings.average) {
    case analysis::AverageKind::Mean:
        return caption + "平均";
    case analysis::AverageKind::Median:
        return caption + "中央値";
    case analysis::AverageKind::Max:
        return caption + "最大値";
    }
    return caption;
}
