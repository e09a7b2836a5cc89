// The figures of every window kind, as sonalyx-cli window --figures --all prints them,
// under Japanese headings with the six named as the window dialog names them, and the
// kind the main view analyses with marked. Keys typed here are the view's.
#pragma once

#include <QWidget>

class QTableWidget;

class FiguresWindow : public QWidget {
public:
    explicit FiguresWindow(QWidget* parent);

    // Marks the row of the kind a window type acts as; kinds of long frames mark their own.
    void SetCurrentKind(int nWinType);
    int CurrentKind() const { return m_nCurrent; }
    QTableWidget* Table() const { return m_pTable; }

private:
    // Marks markedRow (none for -1); -2 sets every row bold, for sizing the columns.
    void SetBold(int markedRow);

    QTableWidget* m_pTable;
    int m_nCurrent = -1;
};
