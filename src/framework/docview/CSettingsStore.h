// Per-user settings as sections of named string values. The window system installs
// a factory for a persistent store; without one the settings live only in memory.
#pragma once

#include <functional>
#include <map>
#include <memory>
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

    // A store for the settings of application `application` kept under `organization`.
    using Factory = std::function<std::unique_ptr<CSettingsStore>(const CString& organization, const CString& application)>;
    static void SetFactory(Factory factory);
    // The installed factory's store, or a fresh memory store.
    static std::unique_ptr<CSettingsStore> Open(const CString& organization, const CString& application);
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
