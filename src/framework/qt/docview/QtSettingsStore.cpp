/*
 * Maps the framework's section and entry pairs to QSettings keys, converting between UTF-8 strings
 * and QString on the way. IrregularFile is static, so a caller can check the files before a store
 * is constructed on them.
 */
#include "qt/docview/QtSettingsStore.h"

#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

QString QtSettingsStore::IrregularFile(const CString& organization, const CString& application)
{
    // Where QSettings looks on this platform: the user's configuration folder, then the
    // system's, each for the application's file and the organisation's.
    const QString org = QString::fromUtf8(organization.GetString());
    const QString app = QString::fromUtf8(application.GetString());
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
    folders << QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : folders) {
        // For organisation "Org" and application "App" in ~/.config, this tests
        // ~/.config/Org/App.conf and then ~/.config/Org.conf.
        const QString orgFolder = folder + u'/' + org;
        for (const QString& file : {orgFolder + u'/' + app + QStringLiteral(".conf"), orgFolder + QStringLiteral(".conf")}) {
            struct stat st {};
            // stat follows symbolic links, so a link to a FIFO is found too. A path for which stat
            // fails, such as a missing file, is passed over.
            if (::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode))
                return file;
        }
    }
    return QString();
}

QtSettingsStore::QtSettingsStore(const CString& organization, const CString& application)
    : m_settings(QString::fromUtf8(organization.GetString()), QString::fromUtf8(application.GetString()))
{
}

QString QtSettingsStore::Key(const CString& section, const CString& entry)
{
    // QSettings takes the slash as the group separator: section "View" and entry "Zoom" give
    // "View/Zoom".
    return QString::fromUtf8(section.GetString()) + u'/' + QString::fromUtf8(entry.GetString());
}

BOOL QtSettingsStore::HasValue(const CString& section, const CString& entry) const
{
    return m_settings.contains(Key(section, entry)) ? TRUE : FALSE;
}

CString QtSettingsStore::GetString(const CString& section, const CString& entry, const CString& def) const
{
    const QVariant value = m_settings.value(Key(section, entry));
    // An invalid value means the key is absent; a stored empty string is valid and is returned
    // instead of def.
    return value.isValid() ? CString(value.toString().toStdString()) : def;
}

void QtSettingsStore::WriteString(const CString& section, const CString& entry, const CString& value)
{
    m_settings.setValue(Key(section, entry), QString::fromUtf8(value.GetString()));
}

void QtSettingsStore::RemoveValue(const CString& section, const CString& entry) { m_settings.remove(Key(section, entry)); }
