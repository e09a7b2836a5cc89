// The document of a single-document program: a title, a path and the new/open hooks.
// Opening a file checks that it can be read and hands it to Serialize.
#pragma once

#include "base/CCmdTarget.h"
#include "base/CString.h"

class CArchive;
class CSingleDocTemplate;

class CDocument : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CDocument)

    ~CDocument() override = default;

    virtual BOOL OnNewDocument();
    // FALSE, after telling the user, when the file cannot be opened for reading.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents() {}

    const CString& GetPathName() const { return m_strPathName; }
    // Takes the path and shows its file name as the title; the path enters the
    // application's recent-file list when asked.
    virtual void SetPathName(const CString& path, BOOL bAddToMRU = TRUE);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CSingleDocTemplate* pTemplate) { m_pDocTemplate = pTemplate; }

    // The text of the framework's message for a file that cannot be opened.
    static CString OpenFailedMessage(const char* path, int errorNumber);

private:
    CString m_strPathName;
    CString m_strTitle;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
};
