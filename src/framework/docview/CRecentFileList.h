// The recent-file list: the most recently opened files first, at most a fixed number,
// kept in a settings section as "File1", "File2", ...
#pragma once

#include <vector>

#include "base/CString.h"

class CSettingsStore;

class CRecentFileList {
public:
    // nSize is clamped to 1..16.
    CRecentFileList(const CString& section, int nSize);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const CString& operator[](int nIndex) const { return m_files.at(static_cast<std::size_t>(nIndex)); }

    // Moves path to the front (adding it if new) and drops what no longer fits.
    void Add(const CString& path);

    void ReadList(const CSettingsStore& store);
    // Writes every slot: the files, then removes the entries of empty slots.
    void WriteList(CSettingsStore& store) const;

private:
    CString EntryName(int nIndex) const;

    CString m_strSection;
    int m_nSize;
    std::vector<CString> m_files;
};
