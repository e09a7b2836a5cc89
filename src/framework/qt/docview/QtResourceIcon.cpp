/*
 * Collects an icon from the renderings that exist among kIconSizes: a missing size is skipped, and
 * an unknown number gives an empty path for each size and so a null icon.
 */
#include "qt/docview/QtResourceIcon.h"

#include <QFile>

#include "base/AfxResources.h"

QString QtResourceIconPath(UINT nID, int sizePx)
{
    const IconResource* icon = AfxGetResources().FindIcon(nID);
    if (icon == nullptr)
        return {};
    return QStringLiteral(":/icons/%1-%2.png").arg(QString::fromUtf8(icon->baseName)).arg(sizePx);
}

QIcon QtResourceIcon(UINT nID)
{
    QIcon result;
    for (int size : kIconSizes) {
        const QString path = QtResourceIconPath(nID, size);
        if (!path.isEmpty() && QFile::exists(path))
            result.addFile(path, QSize(size, size));
    }
    return result;
}
