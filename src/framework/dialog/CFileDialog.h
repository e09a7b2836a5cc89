// The open/save file dialog. The platform shows it; without a window system, DoModal
// answers IDCANCEL.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

class CWnd;

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    virtual int DoModal();
    CString GetPathName() const { return m_strPathName; }

    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }
    const CString& GetDefExt() const { return m_strDefExt; }
    const CString& GetInitialFileName() const { return m_strFileName; }
    DWORD GetFlags() const { return m_dwFlags; }
    const CString& GetFilter() const { return m_strFilter; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }
    // The platform's dialog gives the chosen path here.
    void SetPathName(const CString& path) { m_strPathName = path; }
    // The filter of the filter string the dialog opens on, counted from 1 (OPENFILENAME's
    // nFilterIndex); 0, the default, opens on the first filter shown.
    void SetFilterIndex(DWORD index) { m_nFilterIndex = index; }
    DWORD GetFilterIndex() const { return m_nFilterIndex; }
    // The folder the dialog opens in when the initial name has none; empty: the platform's choice.
    void SetInitialDir(const CString& folder) { m_strInitialDir = folder; }
    const CString& GetInitialDir() const { return m_strInitialDir; }

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    DWORD m_dwFlags;
    CString m_strFilter;
    CWnd* m_pParentWnd;
    CString m_strPathName;
    DWORD m_nFilterIndex = 0;
    CString m_strInitialDir;
};
