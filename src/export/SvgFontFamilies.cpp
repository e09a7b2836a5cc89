/*
 * Copies an SVG while replacing the value of each font-family attribute with a list of families.
 */
#include "export/SvgFontFamilies.h"

#include <QString>

#include "qt/paint/QtFontLookup.h"

namespace exporting {

QByteArray WithFontFallbacks(const QByteArray& svg, const char* faceName)
{
    static const QByteArray kAttribute = "font-family=\"";
    QByteArray out;
    out.reserve(svg.size() + svg.size() / 8);
    qsizetype from = 0;
    for (qsizetype at = svg.indexOf(kAttribute); at >= 0; at = svg.indexOf(kAttribute, from)) {
        const qsizetype start = at + kAttribute.size();
        const qsizetype end = svg.indexOf('"', start);
        // An unclosed value ends the loop, and the append after it copies the rest unchanged.
        if (end < 0)
            break;
        const QString family = QString::fromUtf8(svg.mid(start, end - start));
        out += svg.mid(from, start - from);
        // The names are text of an attribute: the quotes CSS uses are single ones.
        out += QtFontLookup::CssFamilies(family, faceName).toHtmlEscaped().toUtf8();
        // The search resumes at the closing quote, which is copied with the next piece; the
        // inserted names are not scanned again.
        from = end;
    }
    out += svg.mid(from);
    return out;
}

} // namespace exporting
