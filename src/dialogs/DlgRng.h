// The range dialog: the frequency axis full scale and the spectrum range, as numbers.
#pragma once

#include "dialog/CDialog.h"
#include "res/resource.h"

class CDlgRng : public CDialog {
public:
    enum { IDD = IDD_DLG_RNG };

    explicit CDlgRng(CWnd* pParent = nullptr);
    ~CDlgRng() override;

    double m_dFreqAxisMax;  // frequency axis full scale, Hz
    double m_dSpecMax;      // spectrum axis range, dB

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
