#include "docview/CSettingsStore.h"

namespace {
CSettingsStore::Factory& CurrentFactory()
{
    static CSettingsStore::Factory factory;
    return factory;
}
} // namespace

void CSettingsStore::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

std::unique_ptr<CSettingsStore> CSettingsStore::Open(const CString& organization, const CString& application)
{
    if (CurrentFactory())
        if (std::unique_ptr<CSettingsStore> store = CurrentFactory()(organization, application))
            return store;
    return std::make_unique<CMemorySettingsStore>();
}

BOOL CMemorySettingsStore::HasValue(const CString& section, const CString& entry) const
{
    return m_values.count({section.str(), entry.str()}) != 0 ? TRUE : FALSE;
}

CString CMemorySettingsStore::GetString(const CString& section, const CString& entry, const CString& def) const
{
    const auto it = m_values.find({section.str(), entry.str()});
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
