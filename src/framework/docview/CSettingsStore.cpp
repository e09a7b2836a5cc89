/*
 * Looks settings up in a map keyed by the pair of section and entry, so equal entry names in
 * different sections stay apart.
 */
#include "docview/CSettingsStore.h"

BOOL CMemorySettingsStore::HasValue(const CString& section, const CString& entry) const
{
    return m_values.count({section.str(), entry.str()}) != 0 ? TRUE : FALSE;
}

CString CMemorySettingsStore::GetString(const CString& section, const CString& entry, const CString& def) const
{
    const auto it = m_values.find({section.str(), entry.str()});
    // A stored empty string is returned as such; the default serves only absent entries.
    return it != m_values.end() ? it->second : def;
}

void CMemorySettingsStore::WriteString(const CString& section, const CString& entry, const CString& value)
{
    m_values[{section.str(), entry.str()}] = value;
}

void CMemorySettingsStore::RemoveValue(const CString& section, const CString& entry)
{
    m_values.erase({section.str(), entry.str()});
}
