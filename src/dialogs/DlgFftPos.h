// The FFT-position dialog: a slider from the start to the end of the WAVE file.
#pragma once

#include "dialog/CDialog.h"
#include "res/resource.h"

class CDlgFftPos : public CDialog {
public:
    enum { IDD = IDD_DLG_FFTPOS };

    explicit CDlgFftPos(CWnd* pParent = nullptr);
    ~CDlgFftPos() override;

    int m_nPos;  // thumb position, percent of the signal (the slider's default range 0..100)

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
