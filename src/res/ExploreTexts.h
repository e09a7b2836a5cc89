// The Japanese texts of the window's direct use beside its menus: the reading under the
// pointer, the figures table's headings and the names of the window kinds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "ビン 6  1033.59 Hz  −21.07 dB", the numbers without the user's locale.
std::string BinReadingText(int bin, double frequencyHz, double levelDb);

// What the view shows: the file, then the frame's place and window.
// "tone.wav\n位置 20 %  開始 0.2000 秒 (8820 サンプル目)  Hanning窓"
struct FramePlace {
    std::string fileName;  // the loaded file's name without its folder; may be empty
    int percent = 0;
    std::int32_t startSample = 0;
    std::int32_t sampleRateHz = 0;
    int winType = 0;
};
std::string FramePlaceText(const FramePlace& place);

// A window kind as the window dialog names it ("なし （Rectangle窓）", "Hanning窓", ...).
std::string WindowKindDialogName(int nWinType);

// The figures table's headings: the kind's number, its name, then one per figure
// column by the figure's JSON key ("gain", "enbw_bins", ...); the key itself if unknown.
std::string FiguresKindHeading();
std::string FiguresNameHeading();
std::string FiguresColumnHeading(std::string_view key);
