#include "qt/docview/QtSettingsStore.h"

QtSettingsStore::QtSettingsStore(const CString& organization, const CString& application)
    : m_settings(QString::fromUtf8(organization.GetString()), QString::fromUtf8(application.GetString()))
{
}

QString QtSettingsStore::Key(const CString& section, const CString& entry)
{
    return QString::fromUtf8(section.GetString()) + u'/' + QString::fromUtf8(entry.GetString());
}

BOOL QtSettingsStore::HasValue(const CString& section, const CString& entry) const
{
    return m_settings.contains(Key(section, entry)) ? TRUE : FALSE;
}

CString QtSettingsStore::GetString(const CString& section, const CString& entry, const CString& def) const
{
    const QVariant value = m_settings.value(Key(section, entry));
    return value.isValid() ? CString(value.toString().toStdString()) : def;
}

void QtSettingsStore::WriteString(const CString& section, const CString& entry, const CString& value)
{
    m_settings.setValue(Key(section, entry), QString::fromUtf8(value.GetString()));
}

void QtSettingsStore::RemoveValue(const CString& section, const CString& entry) { m_settings.remove(Key(section, entry)); }
