// The window program's texts of the 測定 window: its menu item and title, its controls,
// the names of the figures sonalyx-cli measure prints, its tables' headings and why a
// measurement was not made.
#pragma once

namespace measurement_texts {

inline constexpr const char* kMenuItem = "測定...";
inline constexpr const char* kTitle = "測定";

// The letter after & is the control's Alt key. B, W and R differ among the labels here; a repeated
// letter would make the key ambiguous.
inline constexpr const char* kBand = "帯域(&B):";
inline constexpr const char* kBandAudio = "可聴帯域 (20 Hz～20 kHz)";
inline constexpr const char* kBandFull = "全帯域 (直流～ナイキスト周波数)";
inline constexpr const char* kBandGiven = "指定 (Hz)";
inline constexpr const char* kBandTo = "～";
inline constexpr const char* kWeighting = "重み付け(&W):";
inline constexpr const char* kWeightingNone = "なし";
inline constexpr const char* kWeightingA = "A (IEC 61672)";
inline constexpr const char* kWeightingCcir468 = "CCIR-468 (ITU-R BS.468)";
// Samples alone carry no volts: the dBV and dBu figures need a voltage tied to a dBFS level.
inline constexpr const char* kReference = "基準(&R):";
inline constexpr const char* kReferenceEquals = "dBFS =";

// What is measured: the frame or the span the view shows.
inline constexpr const char* kSubjectFrame = "フレーム  %1 サンプル目から %2 点  %3";
inline constexpr const char* kSubjectRange = "区間  %1～%2 秒";
inline constexpr const char* kSubjectWhole = "ファイル全体";

inline constexpr const char* kFigureHeading = "項目";
inline constexpr const char* kValueHeading = "値";
inline constexpr const char* kOrderHeading = "次数";
inline constexpr const char* kFrequencyHeading = "周波数 (Hz)";
// dBc is relative to the carrier, here the fundamental: a harmonic of a hundredth of its amplitude
// lies at -40.
inline constexpr const char* kLevelHeading = "レベル (dBc)";
inline constexpr const char* kSnrHeading = "SNR (dB)";
// Marks a harmonic beyond the Nyquist frequency, which appears mirrored below it: at 44100 Hz, the
// third harmonic of 10000 Hz is 30000 Hz and shows at 14100 Hz.
inline constexpr const char* kFolded = "折り返し";

// The figures by their keys in sonalyx-cli measure.
struct FigureName {
    const char* key;
    const char* name;
};
// THD+N has two references, so each name states its own. With a quarter of the fundamental's power
// in distortion and noise, the ratio to the fundamental is 1/4, or -6.02 dB, and to the total 1/5,
// or -6.99 dB.
inline constexpr FigureName kFigureNames[] = {
    {"fundamental_hz", "基本波 (Hz)"},
    {"fundamental_dbfs", "レベル (dBFS)"},
    {"dc_offset", "直流分 (フルスケール比)"},
    {"thd_db", "THD (dB)"},
    {"thd_percent", "THD (%)"},
    {"thd_n_db", "THD+N (dB, 基本波比)"},
    {"thd_n_percent", "THD+N (%, 基本波比)"},
    {"thd_n_total_db", "THD+N (dB, 全体比)"},
    {"thd_n_total_percent", "THD+N (%, 全体比)"},
    {"snr_db", "SNR (dB)"},
    {"sinad_db", "SINAD (dB)"},
    {"enob_bits", "ENOB (ビット)"},
    {"enob_fs_bits", "ENOB (ビット, フルスケール比)"},
    {"sfdr_db", "SFDR (dB)"},
    {"noise_dbfs", "ノイズ (dBFS)"},
    {"noise_dbfs_hz", "ノイズ密度 (dBFS/Hz)"},
    {"fundamental_dbv", "レベル (dBV)"},
    {"fundamental_dbu", "レベル (dBu)"},
    {"noise_dbv", "ノイズ (dBV)"},
    {"noise_dbu", "ノイズ (dBu)"},
    {"band_hz", "帯域 (Hz)"},
    {"weighting", "重み付け"},
};

inline constexpr const char* kMeasuring = "測定しています...";
inline constexpr const char* kNotLoaded = "ファイルが読み込まれていません。";
inline constexpr const char* kCancelled = "測定を取り消しました。";
// Equal limits break this rule too, as the lower one must be strictly below.
inline constexpr const char* kBadBand = "帯域の下限を上限より低くしてください。";
inline constexpr const char* kBadReference = "基準の電圧を 0 より大きくしてください。";
inline constexpr const char* kReadError = "ファイルを読み込めませんでした。";
inline constexpr const char* kTooShort = "測定するにはサンプルが少なすぎます。";
inline constexpr const char* kNoFundamental = "ノイズから際立つ音がありません。";
// For example, a band of 30 to 40 kHz in a 44100 Hz recording, whose spectrum ends at 22050 Hz.
inline constexpr const char* kBandOutside = "帯域に直流からナイキスト周波数までの周波数がありません。";
// A frame of 1024 samples at 44100 Hz lasts 23.2 ms, so a tone below about 43 Hz does not complete
// a period in it. Unlike the message for a span, this one can also suggest a longer frame.
inline constexpr const char* kFrameShorterThanPeriod =
    "フレームが基本波の 1 周期より短いです。解析設定でフレームを長くするか、区間を測定してください。";
inline constexpr const char* kSpanShorterThanPeriod = "区間が基本波の 1 周期より短いです。もっと長い区間を測定してください。";
// A tenth of the power is 10 dB below the total.
inline constexpr const char* kNotSteady =
    "最も強い音がパワーの 1 割に届きません。測定できる定常音がありません (スイープ、音声、音楽など)。";
inline constexpr const char* kOutOfMemory = "メモリが足りないため、測定できませんでした。";
inline constexpr const char* kFailed = "測定できませんでした。";

} // namespace measurement_texts
