// The analysis settings dialog (解析設定): frame length, a kind of long frames and its
// parameter, the span (the frame, a range in seconds, the whole file), the overlap and
// the average. It edits a copy of the settings; the caller applies them on OK.
#pragma once

#include <QDialog>

#include "analysis/LongAnalysis.h"

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

class AnalysisSettingsDialog : public QDialog {
public:
    AnalysisSettingsDialog(const analysis::LongAnalysisSettings& settings, QWidget* parent);

    analysis::LongAnalysisSettings Settings() const;

    // The controls, for the tests.
    QSpinBox* LengthBox() const { return m_pLength; }
    QComboBox* KindBox() const { return m_pKind; }
    QDoubleSpinBox* ParameterBox() const { return m_pParameter; }
    QRadioButton* FrameButton() const { return m_pFrame; }
    QRadioButton* RangeButton() const { return m_pRange; }
    QRadioButton* WholeButton() const { return m_pWhole; }
    QDoubleSpinBox* FromBox() const { return m_pFrom; }
    QDoubleSpinBox* ToBox() const { return m_pTo; }
    QDoubleSpinBox* OverlapBox() const { return m_pOverlap; }
    QComboBox* AverageBox() const { return m_pAverage; }

private:
    // The kind chosen: 0 follows the window dialog, else 6..9.
    int Kind() const;
    // The parameter box shows the chosen kind's parameter, or is greyed.
    void ShowParameter();
    void EnableSpanControls();

    analysis::LongAnalysisSettings m_settings;
    QSpinBox* m_pLength = nullptr;
    QComboBox* m_pKind = nullptr;
    QDoubleSpinBox* m_pParameter = nullptr;
    QRadioButton* m_pFrame = nullptr;
    QRadioButton* m_pRange = nullptr;
    QRadioButton* m_pWhole = nullptr;
    QDoubleSpinBox* m_pFrom = nullptr;
    QDoubleSpinBox* m_pTo = nullptr;
    QDoubleSpinBox* m_pOverlap = nullptr;
    QComboBox* m_pAverage = nullptr;
};
