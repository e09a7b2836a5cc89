// Numbers of the program's resources, commands and controls.
#pragma once

// The framework's standard numbers, which the program's tables use too.
#include "base/AfxRes.h"

// Resources
#define IDR_MAINFRAME 128
#define IDI_SECOND_ICON 129
#define IDD_ABOUTBOX 100
#define IDD_DLG_WINSEL 130
#define IDD_DLG_RNG 131
#define IDD_DLG_FFTPOS 132
#define VS_VERSION_INFO 1

// The program's own commands
#define ID_WAVE_LOAD 32771
#define ID_CALC_WINDOW 32773
#define ID_DRAW_RANGE 32774
#define ID_CALC_FFTPOS 32775

// Controls
#define IDC_STATIC (-1)
#define IDC_WIN_RECT 1000
#define IDC_WIN_HANNING 1001
#define IDC_WIN_HAMMING 1002
#define IDC_WIN_BLACKMAN 1003
#define IDC_WIN_BLACKMANHARRIS 1004
#define IDC_WIN_BARTLETT 1005
#define IDC_EDIT_FREQMAX 1001
#define IDC_EDIT_DBMAX 1002
#define IDC_SLIDER_FFTPOS 1002
