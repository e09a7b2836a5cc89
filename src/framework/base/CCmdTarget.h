// Command routing through static command maps: each class names the commands it
// handles and the map of its base class, so a lookup walks up the class chain.
#pragma once

#include <memory>

#include "base/AfxTypes.h"
#include "base/CRuntimeClass.h"

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
    UINT nID;       // command number; 0 ends the table
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap;
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // The run-time class record of the most derived registered class.
    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

    // Runs the handler of nID if this object's map chain has one.
    virtual BOOL OnCmdMsg(UINT nID);
    // Whether this object's map chain has a handler for nID.
    virtual BOOL HasCommandHandler(UINT nID) const;

    // Diagnostics: a class checks its own state and lists its members after its base's.
    // The base has nothing to check or list.
    virtual void AssertValid() const {}
    virtual void Dump() const {}

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

private:
    const AFX_MSGMAP_ENTRY* FindEntry(UINT nID) const;
};

// A new object of run-time class pClass as a T; nullptr when the class cannot be
// created or is not a T.
template <class T>
std::unique_ptr<T> AfxCreateObject(const CRuntimeClass* pClass)
{
    std::unique_ptr<CCmdTarget> object(pClass != nullptr ? pClass->CreateObject() : nullptr);
    T* typed = dynamic_cast<T*>(object.get());
    if (typed == nullptr)
        return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        using ThisClass [[maybe_unused]] = theClass;                            \
        using TheBaseClass = baseClass;                                         \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define ON_COMMAND(id, memberFxn) {static_cast<UINT>(id), static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#define END_MESSAGE_MAP()                                                 \
        {0, nullptr}};                                                    \
        static const AFX_MSGMAP messageMap = {TheBaseClass::GetThisMessageMap(), entries}; \
        return &messageMap;                                               \
    }
