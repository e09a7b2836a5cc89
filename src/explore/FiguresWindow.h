// The figures of the six windows, as sonalyx-cli window --figures --all prints them,
// with the main view's window kind marked.
#pragma once

#include <QWidget>

class QTableWidget;

class FiguresWindow : public QWidget {
public:
    explicit FiguresWindow(QWidget* parent);

    // Marks the row of the kind a window type acts as.
    void SetCurrentKind(int nWinType);
    int CurrentKind() const { return m_nCurrent; }
    QTableWidget* Table() const { return m_pTable; }

private:
    QTableWidget* m_pTable;
    int m_nCurrent = -1;
};
