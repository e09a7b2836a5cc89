/*
 * Shows a table with one row for each window kind and one column for each figure, filled once in
 * the constructor. After that only the marking changes: SetCurrentKind turns a window type into a
 * row, and SetBold sets the font and colours of all cells anew. The row number is the kind number
 * throughout, so the rows must stay in the order of the kinds.
 */
#include "explore/FiguresWindow.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/WindowTable.h"
#include "plot/WindowFiguresTable.h"
#include "plot/WindowKind.h"
#include "res/ExploreTexts.h"
#include "res/LongAnalysisTexts.h"

namespace {

// Figure c stands in column c + 2, so the third figure (c = 2) is in column 4.
constexpr int kLeadingColumns = 2;  // kind, window

// Enabled is the only flag, so a cell is drawn in normal colours but can be neither selected nor
// edited. The table owns the item once setItem has taken it.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// The six as the window dialog names them, the kinds of long frames by their captions.
std::string KindName(int kind)
{
    // The captions start at kFlatTopWindow: that kind takes caption 0, the next one caption 1.
    if (analysis::IsLongFrameKind(kind))
        return analysis_texts::kLongKindCaptions[kind - analysis::kFlatTopWindow];
    return WindowKindDialogName(kind);
}

} // namespace

FiguresWindow::FiguresWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QString::fromUtf8(texts::kFiguresTitle));
    const auto columns = WindowFigureColumns();
    m_pTable = new QTableWidget(analysis::kWindowKindCount, kLeadingColumns + static_cast<int>(columns.size()), this);
    QStringList headings{QString::fromStdString(FiguresKindHeading()), QString::fromStdString(FiguresNameHeading())};
    for (const WindowFigureColumn& column : columns)
        headings << QString::fromStdString(FiguresColumnHeading(column.key));
    m_pTable->setHorizontalHeaderLabels(headings);
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keys are the view's (the window passes them on), never the table's.
    m_pTable->setFocusPolicy(Qt::NoFocus);
    // The window takes the focus itself, so that key events arrive at the event filter
    // FollowingWindows installs on it.
    setFocusPolicy(Qt::StrongFocus);
    m_pTable->setWordWrap(false);
    m_pTable->setTextElideMode(Qt::ElideNone);
    for (int kind = 0; kind < analysis::kWindowKindCount; ++kind) {
        m_pTable->setItem(kind, 0, Cell(QString::number(kind), Qt::AlignRight));
        m_pTable->setItem(kind, 1, Cell(QString::fromStdString(KindName(kind)), Qt::AlignLeft));
        // A kind without figures keeps its row and shows a dash in each figure column, so the rows
        // still match the kind numbers.
        const std::optional<WindowFigures> figures = WindowFiguresOfKind(kind);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QString text = figures ? QString::fromStdString(columns[c].Format(*figures)) : QStringLiteral("—");
            m_pTable->setItem(kind, kLeadingColumns + static_cast<int>(c), Cell(text, Qt::AlignRight));
        }
    }
    // Sized for the marked row's bold text, so that no row ever wraps.
    SetBold(-2);
    // Measured while all rows are bold. The next call takes the bold away and leaves no row
    // marked, which agrees with m_nCurrent starting at -1.
    m_pTable->resizeColumnsToContents();
    SetBold(-1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTable);
    int width = 4;
    for (int c = 0; c < m_pTable->columnCount(); ++c)
        width += m_pTable->columnWidth(c);
    // Room for the whole table: the columns' widths added up, and the heading plus one row height
    // for each kind. Row 0 can stand for all rows because none wraps.
    resize(width, m_pTable->horizontalHeader()->height() + analysis::kWindowKindCount * m_pTable->rowHeight(0) + 4);
}

void FiguresWindow::SetCurrentKind(int nWinType)
{
    // Kinds of long frames are rows of their own and are kept; other types are first turned into
    // the kind they act as.
    const int kind = analysis::IsLongFrameKind(nWinType) ? nWinType : WindowKind::Normal(nWinType);
    // The view's changes arrive here often, so the cells are left alone unless the kind differs.
    if (kind == m_nCurrent)
        return;
    m_nCurrent = kind;
    SetBold(kind);
}

void FiguresWindow::SetBold(int markedRow)
{
    const QColor mark = palette().color(QPalette::Highlight);
    const QColor markText = palette().color(QPalette::HighlightedText);
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        for (int c = 0; c < m_pTable->columnCount(); ++c) {
            QTableWidgetItem* item = m_pTable->item(row, c);
            const bool marked = row == markedRow;
            QFont font = item->font();
            font.setBold(marked || markedRow == -2);
            item->setFont(font);
            // An empty brush gives a row that is no longer marked the table's own colours back.
            item->setBackground(marked ? QBrush(mark) : QBrush());
            item->setForeground(marked ? QBrush(markText) : QBrush());
        }
}
