/*
 * Clears the document's path when a new document starts, and reports success.
 */
#include "framework/CDocument.h"

BOOL CDocument::OnNewDocument()
{
    m_strPathName = CString();
    return TRUE;
}
