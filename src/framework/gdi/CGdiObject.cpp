/*
 * Deletion just clears the created flag; stock and uncreated objects refuse it.
 */
#include "gdi/CGdiObject.h"

BOOL CGdiObject::DeleteObject()
{
    if (!m_bCreated || m_bStock)
        return FALSE;
    m_bCreated = FALSE;
    return TRUE;
}

int CGdiObject::GetObject(int, LPVOID) const { return 0; }
