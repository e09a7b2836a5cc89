// The window's texts beyond its menus and dialogs, in its language: the view's context
// menu, the titles of the windows it opens, the messages of saving, the start-up
// message of a --load without a file, the reading under the pointer, the figures
// table's headings and the names of the window kinds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plot/OverlayTraces.h"

namespace texts {

inline constexpr const char* kPeakMarksItem = "ピーク表示";
inline constexpr const char* kHarmonicMarksItem = "高調波表示";
inline constexpr const char* kComparisonItem = "窓関数の比較...";
inline constexpr const char* kFiguresItem = "窓関数の特性...";
inline constexpr const char* kSavePictureItem = "画像として保存...";
inline constexpr const char* kSaveCsvItem = "スペクトルをCSVで保存...";
// The channel submenu: its title, its items, and "チャンネル N" for the channels beyond two.
inline constexpr const char* kChannelMenu = "チャンネル";
inline constexpr const char* kOverviewItem = "全体表示";
inline constexpr const char* kLogFrequencyItem = "対数周波数";
inline constexpr const char* kHoldItem = "保持";
inline constexpr const char* kDifferenceItem = "差を表示";
// The overlay's legend: the live trace and the difference.
inline constexpr const char* kLiveTrace = "現在";
inline constexpr const char* kDifferenceTrace = "差 (中央が 0 dB)";
inline constexpr const char* kLeftItem = "左";
inline constexpr const char* kRightItem = "右";
inline constexpr const char* kMidItem = "ミッド (L+R)/2";
inline constexpr const char* kSideItem = "サイド (L−R)/2";
inline constexpr const char* kNumberedChannelItem = "チャンネル %1";
// The channel as a caption or reading names it, where it is not the left.
inline constexpr const char* kMidCaption = "ミッド";
inline constexpr const char* kSideCaption = "サイド";
// The status bar's notice of a remembered channel the loaded file lacks; %1 names it.
inline constexpr const char* kMissingChannelNotice = "このファイルには選んだチャンネル「%1」がありません。左のチャンネルを表示しています。";

inline constexpr const char* kComparisonTitle = "窓関数の比較";
inline constexpr const char* kFiguresTitle = "窓関数の特性";
inline constexpr const char* kOverviewTitle = "全体表示";

inline constexpr const char* kPictureFilter = "PNG 画像|*.png|SVG 画像|*.svg|PDF|*.pdf||";
inline constexpr const char* kCsvFilter = "CSV|*.csv||";
// Each follows the file's name.
inline constexpr const char* kNotAPictureName = "\nは .png、.svg、.pdf のどれでも終わっていません。";
inline constexpr const char* kPictureNotMade = "\nの画像を作れませんでした。";
inline constexpr const char* kCannotWrite = "\nに書き込めません。";
inline constexpr const char* kLoadedRecordingRefused = "\nは読み込んでいる録音のファイルです。録音が失われるため、上書きしません。";

// The progress of a long load.
inline constexpr const char* kLoadTitle = "読み込み";
inline constexpr const char* kLoadProgress = "ファイルを読み込んでいます...";
// In the status bar after a load that only fitted once the file shown before was let go.
inline constexpr const char* kReleasedForLoad = "メモリが足りないため、前のファイルを閉じてから読み込みました。";

inline constexpr const char* kLoadWithoutFile = "--load の後に WAVE ファイルの名前がありません。";

} // namespace texts

// "ビン 6  1033.59 Hz  −21.07 dB", the numbers without the user's locale.
std::string BinReadingText(int bin, double frequencyHz, double levelDb);

// What the view shows: the file, then the frame's place (or the average's span) and
// window, and the channel unless it is the left.
// "tone.wav\n位置 20 %  開始 0.2000 秒 (8820 サンプル目)  Hanning窓"
// "tone.wav\n全体の平均  Hanning窓  N=65536  右"
struct FramePlace {
    std::string fileName;  // the loaded file's name without its folder; may be empty
    int percent = 0;
    std::int64_t startSample = 0;
    std::int32_t sampleRateHz = 0;
    int winType = 0;
    std::string average;     // an average's span and kind ("全体の平均"); empty for a frame
    std::string windowName;  // in place of the window dialog's name of winType, where set
    std::string channel;     // the channel's name; empty for the left
};
std::string FramePlaceText(const FramePlace& place);

// What a decoded file is, as the header shows it: "FLAC (可逆圧縮)", "MP3 (非可逆圧縮)", from
// the decoder's "container, codec" line; a codec not named here by its decoder's name.
std::string DecodedFormatCaption(const std::string& decodedFormatLine);

// The overview's reading under the pointer: "1.250 秒  1000 Hz  −42.5 dBFS".
std::string OverviewReadingText(double seconds, double frequencyHz, double levelDbfs);

// The overlay legend's names of the live trace and the difference.
OverlayLegend OverlayLegendTexts();

// A window kind as the window dialog names it ("なし （Rectangle窓）", "Hanning窓", ...).
std::string WindowKindDialogName(int nWinType);

// The figures table's headings: the kind's number, its name, then one per figure
// column by the figure's JSON key ("gain", "enbw_bins", ...); the key itself if unknown.
std::string FiguresKindHeading();
std::string FiguresNameHeading();
std::string FiguresColumnHeading(std::string_view key);
