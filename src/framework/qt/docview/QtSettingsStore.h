// Per-user settings on QSettings: the registry key is the organisation, the
// application title the application, each section a group.
#pragma once

#include <QSettings>

#include "docview/CSettingsStore.h"

class QtSettingsStore : public CSettingsStore {
public:
    QtSettingsStore(const CString& organization, const CString& application);

    // A file QSettings would read for these names that is there but no regular file (a
    // FIFO, a device): opening it could wait for ever. Found by its type alone, without
    // opening anything; empty when there is none.
    static QString IrregularFile(const CString& organization, const CString& application);

    BOOL HasValue(const CString& section, const CString& entry) const override;
    CString GetString(const CString& section, const CString& entry, const CString& def) const override;
    void WriteString(const CString& section, const CString& entry, const CString& value) override;
    void RemoveValue(const CString& section, const CString& entry) override;

private:
    static QString Key(const CString& section, const CString& entry);

    mutable QSettings m_settings;
};
