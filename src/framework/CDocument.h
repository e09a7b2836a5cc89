// The document of a single-document program: a name and the new-document hook.
#pragma once

#include "framework/CCmdTarget.h"
#include "framework/CString.h"

class CDocument : public CCmdTarget {
public:
    ~CDocument() override = default;

    virtual BOOL OnNewDocument();

    const CString& GetPathName() const { return m_strPathName; }
    void SetPathName(const CString& path) { m_strPathName = path; }

private:
    CString m_strPathName;
};
