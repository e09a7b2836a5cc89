/*
 * Keeps a list of distinct paths, newest first, and copies it to and from numbered settings
 * entries. Add changes only memory; WriteList must follow for the change to reach the store.
 */
#include "docview/CRecentFileList.h"

#include <algorithm>
#include <string>

#include "docview/CSettingsStore.h"

CRecentFileList::CRecentFileList(const CString& section, int nSize)
    : m_strSection(section), m_nSize(std::clamp(nSize, 1, 16))
{
}

// Index 0 maps to "File1".
CString CRecentFileList::EntryName(int nIndex) const { return "File" + std::to_string(nIndex + 1); }

void CRecentFileList::Add(const CString& path)
{
    if (path.IsEmpty())
        return;
    // Removing the path first turns a repeat into a move. With a size of 3, adding C to A, B, C
    // gives C, A, B; adding D then gives D, C, A.
    std::erase(m_files, path);
    m_files.insert(m_files.begin(), path);
    if (GetCount() > m_nSize)
        m_files.resize(static_cast<std::size_t>(m_nSize));
}

void CRecentFileList::ReadList(const CSettingsStore& store)
{
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const CString path = store.GetString(m_strSection, EntryName(i), CString());
        // Gaps are closed up, and of equal paths the first, newest one stays.
        if (!path.IsEmpty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList(CSettingsStore& store) const
{
    for (int i = 0; i < m_nSize; ++i) {
        if (i < GetCount())
            store.WriteString(m_strSection, EntryName(i), m_files[static_cast<std::size_t>(i)]);
        else
            store.RemoveValue(m_strSection, EntryName(i));
    }
}
