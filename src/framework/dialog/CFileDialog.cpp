#include "dialog/CFileDialog.h"

#include <cstring>

#include "base/CPlatform.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      // "NULL" as a default extension would append ".NUL" to a typed name: it means none.
      m_strDefExt(lpszDefExt != nullptr && std::strcmp(lpszDefExt, "NULL") != 0 ? lpszDefExt : ""),
      m_strFileName(lpszFileName),
      m_dwFlags(dwFlags),
      m_strFilter(lpszFilter),
      m_pParentWnd(pParentWnd)
{
}

int CFileDialog::DoModal() { return AfxGetPlatform().RunFileDialog(*this); }
