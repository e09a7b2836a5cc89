// What a window is created with; a frame may change it in PreCreateWindow.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

// Window styles the program names.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;  // the document's title goes into the frame's

struct CREATESTRUCT {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // 0: the window system chooses
    CString lpszName;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
