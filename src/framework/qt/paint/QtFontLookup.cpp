/*
 * Builds a QFont in stages that depend on each other: families and style first, then the pixel
 * size measured with them, then the stretch measured at that size. The family Qt finally picks is
 * moved to the front. CssFamilies turns the same fallback list into text for a style sheet.
 */
#include "qt/paint/QtFontLookup.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi/CFont.h"

namespace QtFontLookup {

namespace {

constexpr int kReferencePixelSize = 100;

QString SystemSansFamily()
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return general.family().isEmpty() ? QStringLiteral("sans-serif") : general.family();
}

// Zero or less means no preference and gives the normal weight; other values are kept within Qt's
// 100 to 900, so 700 stays bold and 1000 becomes 900.
QFont::Weight WeightFor(LONG lfWeight)
{
    if (lfWeight <= 0)
        return QFont::Normal;
    return static_cast<QFont::Weight>(std::clamp<LONG>(lfWeight, 100, 900));
}

} // namespace

QStringList FamiliesFor(const char* faceName)
{
    QStringList families;
    const QString face = QString::fromUtf8(faceName).trimmed();
    if (!face.isEmpty())
        families << face;
    families << QStringLiteral("IPAPGothic") << SystemSansFamily();
    // Keeps the first of equal names, so the requested face stays in front when it is also a
    // fallback.
    families.removeDuplicates();
    return families;
}

QFont FontFor(const LOGFONT& deviceFont, QPaintDevice* device)
{
    // One character longer than lfFaceName and zero-filled, so a name that uses the whole field
    // still ends in a zero.
    char face[LF_FACESIZE + 1] = {};
    std::copy(deviceFont.lfFaceName, deviceFont.lfFaceName + LF_FACESIZE, face);

    QFont font;
    font.setFamilies(FamiliesFor(face));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(WeightFor(deviceFont.lfWeight));
    font.setItalic(deviceFont.lfItalic != 0);
    font.setUnderline(deviceFont.lfUnderline != 0);
    font.setStrikeOut(deviceFont.lfStrikeOut != 0);

    // Cell height first: measure the family at a reference size and scale.
    long long height = std::llabs(static_cast<long long>(deviceFont.lfHeight));
    // Zero takes the view font's height and is then treated as a cell height like a positive
    // value.
    if (height == 0)
        height = CFont::ViewFontDescription().lfHeight;
    height = std::clamp<long long>(height, 1, 100000);
    int pixelSize = static_cast<int>(height);
    if (deviceFont.lfHeight > 0 || deviceFont.lfHeight == 0) {
        font.setPixelSize(kReferencePixelSize);
        const QFontMetricsF ref = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        const double cell = ref.ascent() + ref.descent();
        // For a cell height of 20 and a family whose cell measures 125 at 100 pixels, the size is
        // 20 * 100 / 125 = 16 pixels. A negative lfHeight skips this and is used directly as the
        // pixel size.
        if (cell > 0)
            pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * kReferencePixelSize / cell)));
    }
    font.setPixelSize(pixelSize);

    // Width through the stretch, so that the average character width is the one asked for.
    const long long width = std::llabs(static_cast<long long>(deviceFont.lfWidth));
    if (width > 0) {
        const QFontMetricsF natural = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        const double average = natural.averageCharWidth();
        if (average > 0) {
            // A wanted width of 6 where the font averages 8 gives a stretch of 75 percent. The
            // average has to be measured after the final pixel size is set.
            const long long stretch = std::llround(100.0 * static_cast<double>(width) / average);
            font.setStretch(static_cast<int>(std::clamp<long long>(stretch, 1, 4000)));
        }
    }
    // The family that draws first, so that a file that names the font (SVG) names it.
    const QString drawn = QFontInfo(font).family();
    if (!drawn.isEmpty()) {
        QStringList families = font.families();
        families.removeAll(drawn);
        families.prepend(drawn);
        font.setFamilies(families);
    }
    return font;
}

QString CssFamilies(const QString& family, const char* faceName)
{
    QStringList families{family};
    families << FamiliesFor(faceName);
    families.removeDuplicates();
    QStringList css;
    for (const QString& name : families) {
        // Only ASCII letters, digits and hyphens go unquoted: Arial stays as it is, while MS
        // Gothic is quoted for its space. Quote marks inside a name are dropped, as they would end
        // the quoted string early.
        bool plain = !name.isEmpty();
        for (const QChar c : name)
            plain = plain && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-');
        css << (plain ? name : u'\'' + QString(name).remove(u'\'') + u'\'');
    }
    css << QStringLiteral("sans-serif");
    return css.join(QStringLiteral(", "));
}

} // namespace QtFontLookup
