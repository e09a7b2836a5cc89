// Per-user settings as sections of named string values. The platform opens a
// persistent store; without a window system the settings live only in memory.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "base/AfxTypes.h"
#include "base/CString.h"

class CSettingsStore {
public:
    virtual ~CSettingsStore() = default;

    virtual BOOL HasValue(const CString& section, const CString& entry) const = 0;
    virtual CString GetString(const CString& section, const CString& entry, const CString& def) const = 0;
    virtual void WriteString(const CString& section, const CString& entry, const CString& value) = 0;
    virtual void RemoveValue(const CString& section, const CString& entry) = 0;
};

class CMemorySettingsStore : public CSettingsStore {
public:
    BOOL HasValue(const CString& section, const CString& entry) const override;
    CString GetString(const CString& section, const CString& entry, const CString& def) const override;
    void WriteString(const CString& section, const CString& entry, const CString& value) override;
    void RemoveValue(const CString& section, const CString& entry) override;

private:
    std::map<std::pair<std::string, std::string>, CString> m_values;
};
