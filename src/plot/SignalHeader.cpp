#include "plot/SignalHeader.h"

#include "gdi/CDC.h"
#include "plot/NumberFormat.h"

#include <string>

void DrawSignalHeader(CDC* pDC, int x, int y, const HeaderFacts& facts)
{
    // One and two channels by their names; more by their count, which "Stereo" would hide.
    if (facts.channels > 2)
        pDC->TextOut(x + 10, y + 10, CString(std::to_string(facts.channels) + " ch"));
    else
        pDC->TextOut(x + 10, y + 10, CString(facts.channels == 1 ? "Mono" : "Stereo"));

    // Every value in full, however wide: the integers and a duration of up to 2^31
    // frames at a rate of 1 (or inf/nan for a rate of 0).
    pDC->TextOut(x + 80, y + 10, CString("Sampling Freq"));
    pDC->TextOut(x + 80, y + 30, CString(FormatInt(facts.sampleRateHz, 6)));

    pDC->TextOut(x + 200, y + 10, CString("Bit Length"));
    pDC->TextOut(x + 200, y + 30, CString(FormatInt(facts.bitsPerSample, 3)));

    pDC->TextOut(x + 300, y + 10, CString("Total Bytes"));
    pDC->TextOut(x + 300, y + 30, CString(FormatInt(facts.dataBytes, 8)));

    pDC->TextOut(x + 400, y + 10, CString("Time Length"));
    pDC->TextOut(x + 400, y + 30, CString(FormatFixed(facts.durationS, 7, 4)));

    // Above the facts, where nothing else is drawn: below them it ran over the plot's caption.
    if (!facts.decodedFormat.empty())
        pDC->TextOut(x + 10, y + kDecodedFormatDy, CString(facts.decodedFormat.c_str()));
}

void DrawIdleScreen(CDC* pDC)
{
    pDC->TextOut(50, 50, CString("Sonalyx.exe"));
    pDC->TextOut(50, 80, CString("様々な窓関数とその効果。"));
    pDC->TextOut(50, 110, CString("「Waveファイル」→「読み込み」を選択してください。"));
    pDC->TextOut(50, 140, CString("© 2026 Sonalyx developers"));
}
