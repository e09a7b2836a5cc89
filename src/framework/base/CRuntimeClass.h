// Run-time class records: each registered class names itself and its base, and a
// dynamically creatable one also knows how to make a fresh object of itself, so the
// document template can create document, frame and view from their records alone.
#pragma once

#include "base/AfxTypes.h"

class CCmdTarget;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;    // nullptr for the root
    CCmdTarget* (*m_pfnCreateObject)();  // nullptr: not dynamically creatable

    // A new object of this class, or nullptr when the class cannot be created.
    CCmdTarget* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// A class without a record of its own resolves to its nearest recorded base.
#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())

#define DECLARE_DYNAMIC(theClass)                             \
public:                                                       \
    static const CRuntimeClass* GetThisClass();               \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass)   \
    DECLARE_DYNAMIC(theClass)         \
    static CCmdTarget* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(theClass, baseClass, pfnNew)                                    \
    const CRuntimeClass* theClass::GetThisClass()                                              \
    {                                                                                          \
        static const CRuntimeClass record = {#theClass, RUNTIME_CLASS(baseClass), pfnNew};     \
        return &record;                                                                        \
    }                                                                                          \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return GetThisClass(); }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                 \
    CCmdTarget* theClass::CreateObject() { return new theClass; } \
    IMPLEMENT_RUNTIMECLASS(theClass, baseClass, &theClass::CreateObject)
