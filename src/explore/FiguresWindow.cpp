/*
 * Builds the whole table once, in the constructor, with a row for each window kind and a column
 * for each figure. Afterwards SetCurrentKind only restyles cells to move the mark, so the row
 * number must stay equal to the kind number.
 */
#include "explore/FiguresWindow.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "plot/WindowFiguresTable.h"
#include "plot/WindowKind.h"
#include "res/ExploreTexts.h"

namespace {

constexpr int kLeadingColumns = 2;  // kind, window

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    // Enabled without the selectable or editable flag: the cell is drawn normally but cannot be
    // picked or changed.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

FiguresWindow::FiguresWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QString::fromUtf8(texts::kFiguresTitle));
    const auto columns = WindowFigureColumns();
    m_pTable = new QTableWidget(WindowKind::kCount, kLeadingColumns + static_cast<int>(columns.size()), this);
    QStringList headings{QStringLiteral("kind"), QStringLiteral("window")};
    for (const WindowFigureColumn& column : columns)
        headings << QString::fromUtf8(column.column);
    m_pTable->setHorizontalHeaderLabels(headings);
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int kind = 0; kind < WindowKind::kCount; ++kind) {
        m_pTable->setItem(kind, 0, Cell(QString::number(kind), Qt::AlignRight));
        m_pTable->setItem(kind, 1, Cell(QString::fromUtf8(WindowKind::Name(kind)), Qt::AlignLeft));
        // A kind without figures still gets its row, with a dash in each figure column, so that no
        // cell is left null for SetCurrentKind.
        const std::optional<WindowFigures> figures = WindowFiguresOfKind(kind);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QString text = figures ? QString::fromStdString(columns[c].Format(*figures)) : QStringLiteral("—");
            m_pTable->setItem(kind, kLeadingColumns + static_cast<int>(c), Cell(text, Qt::AlignRight));
        }
    }
    m_pTable->resizeColumnsToContents();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTable);
    int width = 4;
    for (int c = 0; c < m_pTable->columnCount(); ++c)
        width += m_pTable->columnWidth(c);
    // Sized to show the full table without scrolling; the 4 pixels leave room for the table's
    // border.
    resize(width, m_pTable->horizontalHeader()->height() + WindowKind::kCount * m_pTable->rowHeight(0) + 4);
}

void FiguresWindow::SetCurrentKind(int nWinType)
{
    // Types that act as the same kind share a row, so switching between them restyles nothing. The
    // initial -1 lets the first call through.
    const int kind = WindowKind::Normal(nWinType);
    if (kind == m_nCurrent)
        return;
    m_nCurrent = kind;
    const QColor mark = palette().color(QPalette::Highlight);
    const QColor markText = palette().color(QPalette::HighlightedText);
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        for (int c = 0; c < m_pTable->columnCount(); ++c) {
            QTableWidgetItem* item = m_pTable->item(row, c);
            QFont font = item->font();
            font.setBold(row == kind);
            item->setFont(font);
            // An empty brush gives the row that loses the mark its default colours back.
            item->setBackground(row == kind ? QBrush(mark) : QBrush());
            item->setForeground(row == kind ? QBrush(markText) : QBrush());
        }
}
