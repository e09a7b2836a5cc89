/*
 * Ends both chains that derived classes build on: the run-time class records and the command maps.
 * OnCmdMsg and HasCommandHandler share FindEntry, so they agree on which commands are handled. The
 * search starts at the virtual GetMessageMap, hence at the most derived map.
 */
#include "base/CCmdTarget.h"

const CRuntimeClass* CCmdTarget::GetThisClass()
{
    static const CRuntimeClass record = {"CCmdTarget", nullptr, nullptr};
    return &record;
}

const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return GetThisClass(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, entries};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nID) const
{
    // 0 marks the end of a table and can never be a command.
    if (nID == 0)
        return nullptr;
    // Derived maps come first, so their entry hides a base's for the same number.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->pBaseMap)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nID != 0; ++e)
            if (e->nID == nID)
                return e;
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID)
{
    const AFX_MSGMAP_ENTRY* entry = FindEntry(nID);
    if (entry == nullptr)
        return FALSE;
    (this->*(entry->pfn))();
    return TRUE;
}

BOOL CCmdTarget::HasCommandHandler(UINT nID) const { return FindEntry(nID) != nullptr ? TRUE : FALSE; }
