// The window program's texts of the analysis settings: the plot's caption of a long
// frame or an average, the context menu item, the dialog and its progress.
#pragma once

namespace analysis_texts {

// The captions of the kinds of long frames, 6..9, as the plot prints them.
inline constexpr const char* kLongKindCaptions[] = {"Flat-top窓", "Kaiser窓", "Gaussian窓", "Tukey窓"};
// The plot's caption of an average: "Hanning窓  N=65536  全体の平均", "... 12.0–18.5 秒の中央値",
// and a span to the end "... 12.0 秒以降の平均".
inline constexpr const char* kCaptionWhole = "全体の";
inline constexpr const char* kCaptionRangeTo = "–";
inline constexpr const char* kCaptionSeconds = " 秒の";
inline constexpr const char* kCaptionSecondsOnwards = " 秒以降の";
inline constexpr const char* kCaptionMean = "平均";
inline constexpr const char* kCaptionMedian = "中央値";
inline constexpr const char* kCaptionMax = "最大値";

inline constexpr const char* kMenuItem = "解析設定...";
inline constexpr const char* kDialogTitle = "解析設定";
inline constexpr const char* kLength = "フレーム長(&N):";
inline constexpr const char* kWindow = "窓関数(&W):";
inline constexpr const char* kWindowOfDialog = "窓関数の選択に従う";
inline constexpr const char* kParameter = "パラメータ(&P):";
inline constexpr const char* kSpanGroup = "範囲";
inline constexpr const char* kSpanFrame = "フレーム(&F)";
inline constexpr const char* kSpanRange = "区間(秒)(&R):";
inline constexpr const char* kSpanWhole = "ファイル全体(&A)";
inline constexpr const char* kRangeTo = "～";
inline constexpr const char* kOverlap = "オーバーラップ(&O):";
inline constexpr const char* kAverage = "平均の方法(&M):";
inline constexpr const char* kMean = "平均(パワー)";
inline constexpr const char* kMedian = "中央値";
inline constexpr const char* kMax = "最大値(ピークホールド)";
inline constexpr const char* kProgress = "平均を計算しています...";
inline constexpr const char* kCancel = "キャンセル";
inline constexpr const char* kReadError = "ファイルを読み込めませんでした。";
inline constexpr const char* kOutOfMemory = "メモリが足りないため、平均を計算できませんでした。";

} // namespace analysis_texts
