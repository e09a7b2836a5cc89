/*
 * Draws the view's file facts onto a surface that records the calls, then compares each text and
 * its place with literal expectations. The facts come from a wave built in memory and loaded, or
 * are written straight into the view's fields to reach values such as negative counts. Every test
 * that draws goes through one helper, which also checks that the device context ends with its
 * stock pen and font. The last test needs no view and maps decoder descriptions to captions
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gdi/CDC.h"
#include "res/ExploreTexts.h"
#include "support/RecordingSurface.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

using test::RecordingSurface;

struct Text {
    std::string text;
    POINT at;
    friend bool operator==(const Text&, const Text&) = default;
};

void PrintTo(const Text& t, std::ostream* os) { *os << '"' << t.text << "\" at (" << t.at.x << ", " << t.at.y << ')'; }

// The expected places in the tests hold only for the arguments 80 and 20 passed here. The checks
// are EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<Text> HeaderTexts(CSonalyxView& view)
{
    RecordingSurface s;
    CDC dc(&s);
    view.DrawInfo(&dc, 80, 20);
    EXPECT_EQ(s.ops().size(), s.texts().size()) << "the header draws texts only";
    EXPECT_EQ(dc.GetCurrentPen(), CPen::StockBlackPen());
    EXPECT_EQ(dc.GetCurrentFont(), CFont::StockViewFont());
    std::vector<Text> out;
    for (const auto& op : s.texts()) {
        EXPECT_EQ(op.logicalFrom, op.deviceFrom);
        out.push_back({op.text, op.logicalFrom});
    }
    return out;
}

TEST(FileHeader, NineTextsOfAStereoFileInOrderAndPlace)
{
    CSonalyxView view;
    test::MemoryFile f(test::ToneWave16(44100, 2, 44100, {}));
    ASSERT_TRUE(view.LoadWave(f.get()));
    // One second of two 16-bit channels: 44100 * 2 * 2 = 176400 bytes.
    ASSERT_EQ(view.m_nDataBytes, 176400);

    const std::vector<Text> expected = {
        {"Stereo", {90, 30}},
        {"Sampling Freq", {160, 30}}, {" 44100", {160, 50}},
        {"Bit Length", {280, 30}},    {" 16", {280, 50}},
        {"Total Bytes", {380, 30}},   {"  176400", {380, 50}},
        {"Time Length", {480, 30}},   {" 1.0000", {480, 50}},
    };
    EXPECT_EQ(HeaderTexts(view), expected);
}

TEST(FileHeader, ValuesAreFormattedInFullAtFixedPlaces)
{
    struct Row {
        std::int16_t channels;
        std::int32_t rate;
        std::int16_t bits;
        std::int32_t bytes;
        double duration;
        std::vector<std::string> texts;  // channel text, then the four values
    };
    // The widths are minimums: 6 for the rate, 3 for the bits, 8 for the bytes and 7 for the
    // duration with its four decimals. So 8000 gets two leading spaces, while 1000000 takes seven
    // characters uncut. Channel counts of 0 and -1 read as "Stereo".
    const Row rows[] = {
        {1, 8000, 8, 8000, 1.0, {"Mono", "  8000", "  8", "    8000", " 1.0000"}},
        {0, 1000000, 16, 100000000, 12.5, {"Stereo", "1000000", " 16", "100000000", "12.5000"}},
        {-1, -44100, -16, -5, -0.25, {"Stereo", "-44100", "-16", "      -5", "-0.2500"}},
        // A duration past 11 characters (2^31 - 1 frames at 1 Hz) is shown in full.
        {2, 1, 8, 2147483647, 2147483647.0, {"Stereo", "     1", "  8", "2147483647", "2147483647.0000"}},
        // More than two channels by their count.
        {3, 48000, 24, 288000, 1.0, {"3 ch", " 48000", " 24", "  288000", " 1.0000"}},
        {6, 48000, 16, 576000, 1.0, {"6 ch", " 48000", " 16", "  576000", " 1.0000"}},
    };
    for (const Row& r : rows) {
        CSonalyxView view;
        view.m_nChannels = r.channels;
        view.m_nSampleRate = r.rate;
        view.m_nBitsPerSample = r.bits;
        view.m_nDataBytes = r.bytes;
        view.m_dDuration = r.duration;
        const std::vector<Text> got = HeaderTexts(view);
        // Stops before the indexing below could run past the end. The channel text has no label,
        // so labels fall on odd indices and values on even ones.
        ASSERT_EQ(got.size(), 9u);
        EXPECT_EQ(got[0], (Text{r.texts[0], {90, 30}}));
        EXPECT_EQ(got[2], (Text{r.texts[1], {160, 50}}));
        EXPECT_EQ(got[4], (Text{r.texts[2], {280, 50}}));
        EXPECT_EQ(got[6], (Text{r.texts[3], {380, 50}}));
        EXPECT_EQ(got[8], (Text{r.texts[4], {480, 50}}));
    }
}

TEST(FileHeader, ADecodedFileIsNamedInJapaneseAboveTheFactsClearOfEverything)
{
    CSonalyxView view;
    test::MemoryFile f(test::ToneWave16(44100, 2, 44100, {}));
    ASSERT_TRUE(view.LoadWave(f.get()));
    view.m_sDecodedFormat = "raw FLAC, FLAC (Free Lossless Audio Codec)";
    const std::vector<Text> got = HeaderTexts(view);
    // The caption is the tenth text and comes last, so the loop below stops one short of it. It
    // ends at 4 + 16 = 20, above the facts at 30.
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got.back(), (Text{"FLAC (可逆圧縮)", {90, 4}}));
    // A text cell is 16 units high: the line ends above the first row of facts.
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_GE(got[i].at.y, got.back().at.y + 16) << got[i].text;
}

TEST(FileHeader, TheDecodersLinesInJapanese)
{
    // The codec after the container's name decides the caption: QuickTime / MOV gives a lossy AAC
    // in one row and a lossless ALAC in the next. A codec that is not recognised keeps its own
    // name, without a note on compression.
    const std::pair<const char*, const char*> rows[] = {
        {"raw FLAC, FLAC (Free Lossless Audio Codec)", "FLAC (可逆圧縮)"},
        {"MP2/3 (MPEG audio layer 2/3), MP3 (MPEG audio layer 3)", "MP3 (非可逆圧縮)"},
        {"QuickTime / MOV, AAC (Advanced Audio Coding)", "AAC (非可逆圧縮)"},
        {"QuickTime / MOV, ALAC (Apple Lossless Audio Codec)", "ALAC (可逆圧縮)"},
        {"Ogg, Vorbis", "Vorbis (非可逆圧縮)"},
        {"Ogg, Opus (Opus Interactive Audio Codec)", "Opus (非可逆圧縮)"},
        {"Audio IFF, PCM signed 16-bit big-endian", "PCM (非圧縮)"},
        {"raw E-AC-3, ATSC A/52B (AC-3, E-AC-3)", "E-AC-3 (非可逆圧縮)"},
        {"Matroska / WebM, Some Future Codec", "Some Future Codec"},
    };
    for (const auto& [line, caption] : rows)
        EXPECT_EQ(DecodedFormatCaption(line), caption) << line;
}

} // namespace
