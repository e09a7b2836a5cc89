// The window's texts beyond its menus and dialogs, in its language: the view's context
// menu, the titles of the windows it opens, the messages of saving, and the start-up
// message of a --load without a file.
#pragma once

namespace texts {

inline constexpr const char* kPeakMarksItem = "ピーク表示";
inline constexpr const char* kHarmonicMarksItem = "高調波表示";
inline constexpr const char* kComparisonItem = "窓関数の比較...";
inline constexpr const char* kFiguresItem = "窓関数の特性...";
inline constexpr const char* kSavePictureItem = "画像として保存...";
inline constexpr const char* kSaveCsvItem = "スペクトルをCSVで保存...";

inline constexpr const char* kComparisonTitle = "窓関数の比較";
inline constexpr const char* kFiguresTitle = "窓関数の特性";

inline constexpr const char* kPictureFilter = "PNG 画像|*.png|SVG 画像|*.svg|PDF|*.pdf||";
inline constexpr const char* kCsvFilter = "CSV|*.csv||";
// Each follows the file's name.
inline constexpr const char* kNotAPictureName = "\nは .png、.svg、.pdf のどれでも終わっていません。";
inline constexpr const char* kPictureNotMade = "\nの画像を作れませんでした。";
inline constexpr const char* kCannotWrite = "\nに書き込めません。";

inline constexpr const char* kLoadWithoutFile = "--load の後に WAVE ファイルの名前がありません。";

} // namespace texts
