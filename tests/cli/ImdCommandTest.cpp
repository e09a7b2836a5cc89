/*
 * Writes waves whose intermodulation products have amplitudes set by hand, runs the imd command on
 * them and compares its figure with the one worked out from those same amplitudes. A list of
 * components becomes samples, then a temporary file, whose path goes to the command; the answer is
 * read back from JSON or matched in the printed text. In these lists the two test tones come
 * first, lower frequency first, because the checks read f1 and f2 from entries 0 and 1.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/ColouredNoise.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

const double kPi = std::acos(-1.0);

struct Component {
    double hz;
    double amplitude;  // over full scale
};

// Two seconds of the components (cosines, each its own phase) and white noise of rms
// noise, as a float file.
test::Bytes TwoToneWave(double rateHz, const std::vector<Component>& components, double noise)
{
    // The fixed seed gives the same noise on every run, so a result near a tolerance cannot pass
    // once and fail the next time.
    std::mt19937_64 rng(17);
    // The distribution needs a deviation above zero, so a wave without noise cannot be asked for
    // with 0.
    std::normal_distribution<double> white(0.0, noise);
    std::vector<double> x(static_cast<std::size_t>(2.0 * rateHz));
    for (std::size_t n = 0; n < x.size(); ++n) {
        double v = white(rng);
        for (std::size_t k = 0; k < components.size(); ++k)
            v += components[k].amplitude * std::cos(2.0 * kPi * components[k].hz * static_cast<double>(n) / rateHz + 0.7 * static_cast<double>(k));
        x[n] = v;
    }
    // Float samples keep products that 16 bits would lose: the smallest written here is 1e-5,
    // below one 16-bit step of about 3.1e-5.
    return test::FloatWave32(static_cast<std::uint32_t>(rateHz), x);
}

// A helper that returns a value cannot use ASSERT, so a failed run is recorded and the test goes
// on. Output that does not parse gives an empty object, whose numbers read as 0.
QJsonObject RunJson(const std::string& path, const char* standard)
{
    const auto r = RunCli({"imd", Q(path), "--standard", standard, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// Takes a ratio of amplitudes, not of powers, hence 20: 0.02 gives about -33.98 dB.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(CliImd, EqualsEachStandardsDefinitionOnSignalsOfKnownProducts)
{
    // The truth is each definition applied to the amplitudes written: SMPTE/DIN sums each
    // sideband pair f2 -+ n f1 and takes the root sum of squares against f2; CCIF the
    // difference tone against f2; IEC 60268-3 difference-frequency distortion d2 and d3
    // (2 f1 - f2 with 2 f2 - f1) against f1 + f2. At 16 kHz the sidebands above half the
    // rate are not counted.
    const double a = 0.4, b = 0.1, c = 0.3;
    const struct {
        const char* standard;
        double rateHz;
        std::vector<Component> components;
        // A plain ratio. In the first case the pairs add to 3e-3, 4e-4 and 1e-4; their root sum of
        // squares, 3.028e-3, over 0.1 is 0.0303, or -30.4 dB.
        double truth;
        std::size_t counted;  // products counted
        // Products reported but left out of the figure. With f2 at 7860 Hz and a 16 kHz rate, f2 +
        // 3 f1 is 8040 Hz, above 8000, so the third pair has its lower side alone.
        int uncounted;
    } cases[] = {
        {"smpte",
         48000,
         {{60, a}, {7000, b}, {6940, 1e-3}, {7060, 2e-3}, {6880, 3e-4}, {7120, 1e-4}, {6820, 5e-5}, {7180, 5e-5}},
         std::sqrt(std::pow(3e-3, 2) + std::pow(4e-4, 2) + std::pow(1e-4, 2)) / b,
         6,
         0},
        {"smpte",
         16000,
         {{60, a}, {7860, b}, {7800, 2e-4}, {7920, 2e-4}, {7740, 1e-4}, {7980, 1e-4}, {7680, 3e-5}},
         std::sqrt(std::pow(4e-4, 2) + std::pow(2e-4, 2) + std::pow(3e-5, 2)) / b,
         5,
         1},
        {"ccif", 48000, {{19000, c}, {20000, c}, {1000, 1e-3}, {18000, 2e-4}, {21000, 1e-4}}, 1e-3 / c, 1, 0},
        {"dfd",
         48000,
         {{19000, c}, {20000, c}, {1000, 1e-3}, {18000, 2e-4}, {21000, 1e-4}},
         std::hypot(1e-3, 3e-4) / (2 * c),
         3,
         0},
        {"dfd", 44100, {{13000, c}, {14000, c}, {1000, 3e-5}, {12000, 1e-5}, {15000, 1e-5}}, std::hypot(3e-5, 2e-5) / (2 * c), 3, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.standard << " at " << t.rateHz << " Hz");
        test::TempFile file(TwoToneWave(t.rateHz, t.components, 1e-7));
        const QJsonObject o = RunJson(file.path(), t.standard);
        EXPECT_EQ(o["standard"].toString().toStdString(), t.standard);
        EXPECT_NEAR(o["imd_db"].toDouble(), Db(t.truth), 0.1);
        // The same tolerance as the 0.1 dB above: 10^(0.1/20) is 1.0116.
        EXPECT_NEAR(o["imd_percent"].toDouble(), 100.0 * t.truth, 100.0 * t.truth * 0.0116);
        const QJsonArray tones = o["tones"].toArray();
        ASSERT_EQ(tones.size(), 2);
        EXPECT_NEAR(tones[0].toObject()["frequency_hz"].toDouble(), t.components[0].hz, 1e-3);
        EXPECT_NEAR(tones[1].toObject()["frequency_hz"].toDouble(), t.components[1].hz, 1e-3);
        EXPECT_NEAR(tones[1].toObject()["level_dbfs"].toDouble(), Db(t.components[1].amplitude), 0.01);
        std::size_t counted = 0;
        int uncounted = 0;
        for (const QJsonValue& p : o["products"].toArray()) {
            const QJsonObject product = p.toObject();
            if (!product["counted"].toBool()) {
                ++uncounted;
                EXPECT_FALSE(product.contains("level_dbfs"));
                continue;
            }
            ++counted;
            // Each product counted is one written, at its level.
            bool written = false;
            // Frequencies are matched within 1e-3 Hz, far less than the 60 Hz or more between the
            // components of a case.
            for (const Component& k : t.components)
                if (std::fabs(k.hz - product["frequency_hz"].toDouble()) < 1e-3) {
                    written = true;
                    EXPECT_NEAR(product["level_dbfs"].toDouble(), Db(k.amplitude), 0.1) << k.hz;
                }
            EXPECT_TRUE(written) << product["name"].toString().toStdString();
        }
        // The loop catches a product that was never written; these totals catch one that is
        // missing from the list.
        EXPECT_EQ(counted, t.counted);
        EXPECT_EQ(uncounted, t.uncounted);
    }
}

TEST(CliImd, A16BitRecordWithPinkNoiseAndHum)
{
    // SMPTE on a 16-bit record over pink noise at -80 dBFS with 50 Hz hum at -70 dBFS (not
    // a product: hum's own sidebands of f2 are not there): the figure is the sidebands'.
    const double a = 0.4, b = 0.1;
    // The pairs add to 6e-4 and 2e-4, so the figure is about -43.98 dB. The hum lies just 10 Hz
    // below the lower tone, which must still be found at 60 Hz.
    const std::vector<Component> components = {{60, a}, {7000, b}, {6940, 3e-4}, {7060, 3e-4}, {6880, 1e-4}, {7120, 1e-4}, {50, 3.2e-4}};
    const std::vector<double> pink = test::ColouredNoise(test::NoiseColour::kPink, 3 * 48000, 48000.0, 1e-4, 5);
    std::vector<std::int16_t> samples(pink.size());
    for (std::size_t n = 0; n < samples.size(); ++n) {
        double v = pink[n];
        for (std::size_t k = 0; k < components.size(); ++k)
            v += components[k].amplitude * std::cos(2.0 * kPi * components[k].hz * static_cast<double>(n) / 48000.0 + 0.3 * static_cast<double>(k));
        // The components peak at about 0.5 of full scale, so the rounded value stays well inside
        // 16 bits even with the noise added.
        samples[n] = static_cast<std::int16_t>(std::lround(v * 32768.0));
    }
    test::WaveSpec spec;
    spec.sampleRate = 48000;
    spec.data = test::Pcm16(samples);
    test::TempFile file(test::MakeWave(spec));
    const QJsonObject o = RunJson(file.path(), "smpte");
    EXPECT_NEAR(o["imd_db"].toDouble(), Db(std::hypot(6e-4, 2e-4) / b), 0.1);
    const QJsonArray tones = o["tones"].toArray();
    ASSERT_EQ(tones.size(), 2);
    EXPECT_NEAR(tones[0].toObject()["frequency_hz"].toDouble(), 60.0, 1e-3);
    // This amplitude is in sample units, about 13107 for 0.4, not a fraction of full scale.
    EXPECT_NEAR(tones[0].toObject()["amplitude"].toDouble(), a * 32768.0, a * 32768.0 * 1e-3);
}

TEST(CliImd, TableAndRefusals)
{
    test::TempFile two(TwoToneWave(48000, {{60, 0.4}, {7000, 0.1}, {6940, 1e-3}, {7060, 1e-3}}, 1e-6));
    // Without --standard the command uses smpte, which the table must name.
    const auto table = RunCli({"imd", Q(two.path())});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("standard      smpte"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("f2+f1"), std::string::npos) << table.out;
    // The search matches leading digits: the figure is 2e-3 / 0.1 = 0.02, or -33.979 dB, so a
    // table rounded to two decimals would print -33.98 and fail.
    EXPECT_NE(table.out.find("imd_db        -33.97"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("imd_percent   2.0"), std::string::npos) << table.out;

    test::TempFile one(TwoToneWave(48000, {{1000, 0.5}}, 1e-6));
    const auto lone = RunCli({"imd", Q(one.path())});
    // Exit code 1 is for a file that was read but has no pair of tones; 2, below, is for a wrong
    // command line, such as an unknown standard or no file.
    EXPECT_EQ(lone.exitCode, 1);
    EXPECT_NE(lone.err.find("no two tones"), std::string::npos) << lone.err;
    EXPECT_TRUE(lone.out.empty());

    const auto bad = RunCli({"imd", Q(two.path()), "--standard", "thd"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("smpte, ccif or dfd"), std::string::npos) << bad.err;
    EXPECT_EQ(RunCli({"imd"}).exitCode, 2);
}

} // namespace
