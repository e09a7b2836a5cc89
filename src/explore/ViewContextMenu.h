// The view's context menu: its items and their submenu of channels, greyed and ticked
// after the view each time it opens. Each item asks the explorer for what it does.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class ViewExplorer;

class ViewContextMenu : public QObject {
public:
    enum class Item {
        PeakMarks, HarmonicMarks, Channel, Overview, LogFrequency, Hold, Difference, Comparison, Figures, AnalysisSettings,
        SavePicture, SaveCsv, Measurement
    };
    // Lives as a child of explorer; the menu itself is a child of window.
    ViewContextMenu(ViewExplorer& explorer, QWidget* window);

    QMenu* Menu() const { return m_pMenu; }
    QMenu* ChannelMenu() const { return m_pChannelMenu; }
    QAction* Action(Item item) const;
    // Greys what needs a signal while none is loaded, then pops the menu up at globalPos.
    void Show(const QPoint& globalPos, bool overviewWanted, bool analysisFree);

private:
    void Build(QWidget* window);
    void FillChannelMenu();

    ViewExplorer& m_explorer;
    QMenu* m_pMenu = nullptr;
    QAction* m_pPeakMarksAction = nullptr;
    QAction* m_pOverviewAction = nullptr;
    QAction* m_pLogFrequencyAction = nullptr;
    QAction* m_pHoldAction = nullptr;
    QAction* m_pDifferenceAction = nullptr;
    QMenu* m_pChannelMenu = nullptr;
    QAction* m_pHarmonicMarksAction = nullptr;
    QAction* m_pComparisonAction = nullptr;
    QAction* m_pFiguresAction = nullptr;
    QAction* m_pMeasurementAction = nullptr;
    QAction* m_pAnalysisAction = nullptr;
    QAction* m_pSavePictureAction = nullptr;
    QAction* m_pSaveCsvAction = nullptr;
};
