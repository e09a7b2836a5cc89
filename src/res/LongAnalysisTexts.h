// The window program's texts of the analysis settings: the plot's caption of a long
// frame or an average, the context menu item, the dialog and its progress.
#pragma once

#include <string>

#include "analysis/LongAnalysis.h"

// "Kaiser窓" for kinds 6..9; the six kinds' captions for the others.
const char* LongKindCaption(int kind);
// The caption over a plot of these settings: "Hanning窓  N=65536  全体の平均".
std::string LongAnalysisCaption(const analysis::LongAnalysisSettings& settings);

namespace analysis_texts {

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
