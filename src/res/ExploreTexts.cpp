/*
 * Builds the Japanese texts of readings, captions and table headings from numbers, keys and the
 * dialog resources. The functions keep no state, and their lookups in small constant tables end in
 * a displayable fallback instead of an error.
 */
#include "res/ExploreTexts.h"

#include <array>
#include <cmath>
#include <utility>

#include "res/ResourceTables.h"
#include "res/resource.h"
#include "plot/NumberFormat.h"
#include "plot/WindowKind.h"

std::string BinReadingText(int bin, double frequencyHz, double levelDb)
{
    return "ビン " + std::to_string(bin) + "  " + FormatFixedForDisplay(frequencyHz, 2) + " Hz  " +
           FormatFixedForDisplay(levelDb, 2) + " dB";
}

std::string FramePlaceText(const FramePlace& place)
{
    // The line break comes only with a file name, so a nameless place does not start with an empty
    // line.
    std::string text = place.fileName.empty() ? std::string() : place.fileName + "\n";
    // A kind outside 0..5 needs windowName, because WindowKindDialogName would call it the
    // rectangle.
    const std::string window = place.windowName.empty() ? WindowKindDialogName(place.winType) : place.windowName;
    if (!place.average.empty()) {
        text += place.average + "  " + window;
    } else {
        text += "位置 " + std::to_string(place.percent) + " %  開始 ";
        // Both branches open the bracket that the next statement closes. Without a rate there is
        // no time to give, only the sample number. The cast keeps the fraction: 8820 / 44100 gives
        // 0.2000, where integer division would give 0.
        if (place.sampleRateHz > 0)
            text += FormatFixedForDisplay(static_cast<double>(place.startSample) / place.sampleRateHz, 4) + " 秒 (";
        else
            text += "(";
        text += std::to_string(place.startSample) + " サンプル目)  " + window;
    }
    if (!place.channel.empty())
        text += "  " + place.channel;
    return text;
}

std::string OverviewReadingText(double seconds, double frequencyHz, double levelDbfs)
{
    // Minus infinity, the level of a zero magnitude, reads as silence; so does a NaN.
    const std::string level = std::isfinite(levelDbfs) ? FormatFixedForDisplay(levelDbfs, 1) + " dBFS" : "無音";
    return FormatFixedForDisplay(seconds, 3) + " 秒  " + FormatFixedForDisplay(frequencyHz, 0) + " Hz  " + level;
}

OverlayLegend OverlayLegendTexts() { return {texts::kLiveTrace, texts::kDifferenceTrace}; }

std::string DecodedFormatCaption(const std::string& decodedFormatLine)
{
    // The decoder's long codec names begin with the codec's own name.
    static constexpr std::pair<std::string_view, const char*> kCodecs[] = {
        {"FLAC", "FLAC (可逆圧縮)"},       {"ALAC", "ALAC (可逆圧縮)"},     {"WavPack", "WavPack (可逆圧縮)"},
        {"TTA", "TTA (可逆圧縮)"},         {"Monkey", "APE (可逆圧縮)"},    {"MP3", "MP3 (非可逆圧縮)"},
        {"MP2", "MP2 (非可逆圧縮)"},       {"AAC", "AAC (非可逆圧縮)"},     {"Vorbis", "Vorbis (非可逆圧縮)"},
        {"Opus", "Opus (非可逆圧縮)"},     {"ATSC A/52A", "AC-3 (非可逆圧縮)"}, {"ATSC A/52B", "E-AC-3 (非可逆圧縮)"},
        {"PCM", "PCM (非圧縮)"},
    };
    // Container names hold no ", "; a codec's may ("ATSC A/52B (AC-3, E-AC-3)").
    const std::size_t comma = decodedFormatLine.find(", ");
    // The + 2 steps over the comma and the space: "Ogg, Vorbis" leaves "Vorbis". A line without
    // the separator counts as a codec name in full.
    const std::string codec = comma == std::string::npos ? decodedFormatLine : decodedFormatLine.substr(comma + 2);
    // The first matching prefix wins, case included. None of the prefixes begins another, so their
    // order is free now; a bare "ATSC" put ahead of the two A/52 entries would hide both.
    for (const auto& [prefix, caption] : kCodecs)
        if (std::string_view(codec).starts_with(prefix))
            return caption;
    return codec;
}

std::string WindowKindDialogName(int nWinType)
{
    // The radio buttons of the window dialog, in the order of the kinds.
    static constexpr std::array<int, WindowKind::kCount> kButtons = {
        IDC_WIN_RECT, IDC_WIN_HANNING, IDC_WIN_HAMMING, IDC_WIN_BLACKMAN, IDC_WIN_BLACKMANHARRIS, IDC_WIN_BARTLETT};
    // Keeps the index into kButtons within 0..5; 9 or -1 picks the first button.
    const int kind = WindowKind::Normal(nWinType);
    if (const DialogTemplateResource* dialog = FindDialogTemplate(IDD_DLG_WINSEL))
        for (const DialogControlResource& control : dialog->controls)
            if (control.nID == kButtons[static_cast<std::size_t>(kind)])
                return control.text;
    return WindowKind::Caption(kind);
}

std::string FiguresKindHeading() { return "番号"; }
std::string FiguresNameHeading() { return "窓関数"; }

std::string FiguresColumnHeading(std::string_view key)
{
    static constexpr std::pair<std::string_view, const char*> kHeadings[] = {
        {"coherent_gain", "利得"},
        {"coherent_gain_db", "利得 [dB]"},
        {"enbw_bins", "等価雑音帯域幅 [ビン]"},
        {"scalloping_loss_db", "スカロップ損失 [dB]"},
        {"bandwidth_3db_bins", "−3 dB 帯域幅 [ビン]"},
        {"bandwidth_6db_bins", "−6 dB 帯域幅 [ビン]"},
        {"highest_sidelobe_db", "最大サイドローブ [dB]"},
        {"sidelobe_falloff_db_per_octave", "サイドローブ減衰 [dB/oct]"},
    };
    // Whole keys are compared, since "coherent_gain" is also the beginning of "coherent_gain_db".
    for (const auto& [k, heading] : kHeadings)
        if (k == key)
            return heading;
    return std::string(key);
}
