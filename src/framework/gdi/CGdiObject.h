// A drawing object (pen, font) that is created, selected into a CDC and deleted.
// Deleting it frees what it holds; the same object can then be created again.
#pragma once

#include "base/AfxTypes.h"

class CGdiObject {
public:
    virtual ~CGdiObject() = default;

    // TRUE while the object holds a created pen or font.
    BOOL IsCreated() const { return m_bCreated; }
    // Frees what the object holds. Stock objects are never freed.
    BOOL DeleteObject();
    // Copies the object's description (a LOGFONT for a font) into lpObject, at most
    // nCount bytes; returns the number of bytes copied, 0 when there is nothing to copy.
    virtual int GetObject(int nCount, LPVOID lpObject) const;

protected:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = default;
    CGdiObject& operator=(const CGdiObject&) = default;

    void MarkCreated() { m_bCreated = TRUE; }
    void MarkStock() { m_bStock = TRUE; }

private:
    BOOL m_bCreated = FALSE;
    BOOL m_bStock = FALSE;
};
