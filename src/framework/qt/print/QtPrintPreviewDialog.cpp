/*
 * Builds a modal-style window around Qt's print preview widget and keeps two pieces of state: the
 * zoom step and whether the print button closed the window. The widget asks for pages through a
 * signal, which is passed on to the caller's paint function. The zoom buttons change only the
 * step, and ApplyZoom then turns it into a scale and updates both buttons. Prompts of hovered
 * controls arrive as status tip events and end in the message label.
 */
#include "qt/print/QtPrintPreviewDialog.h"

#include <utility>

#include <cmath>

#include <QEvent>
#include <QGraphicsView>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"

namespace {

// A command's prompt is "long prompt\nshort tip"; either part may be missing.
QString PromptPart(UINT nID, int part)
{
    CString text;
    if (!AfxLoadString(nID, text))
        return {};
    // Text without a newline splits into one part, so asking for part 1 gives an empty string.
    const QStringList parts = QString::fromUtf8(text.GetString()).split(QLatin1Char('\n'));
    return part < parts.size() ? parts[part] : QString();
}

QString Text(UINT nID) { return QString::fromUtf8(AfxLoadString(nID).GetString()); }

QString IdleText() { return PromptPart(AFX_IDS_IDLEMESSAGE, 0); }

constexpr qreal kZoomStep = 1.25;

} // namespace

QtPrintPreviewDialog::QtPrintPreviewDialog(QPrinter* printer, std::function<void(QPrinter*)> paintPages,
                                           QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(PromptPart(ID_FILE_PRINT_PREVIEW, 1));
    setSizeGripEnabled(true);

    m_pPrint = new QPushButton(Text(AFX_IDS_PREVIEW_PRINT), this);
    m_pPrint->setStatusTip(PromptPart(ID_FILE_PRINT, 0));
    m_pPrint->setToolTip(PromptPart(ID_FILE_PRINT, 1));
    m_pZoomIn = new QPushButton(Text(AFX_IDS_PREVIEW_ZOOMIN), this);
    m_pZoomOut = new QPushButton(Text(AFX_IDS_PREVIEW_ZOOMOUT), this);
    m_pClose = new QPushButton(Text(AFX_IDS_PREVIEW_CLOSEBUTTON), this);
    m_pClose->setStatusTip(PromptPart(AFX_IDS_PREVIEW_CLOSE, 0));
    m_pClose->setToolTip(PromptPart(AFX_IDS_PREVIEW_CLOSE, 1));
    // Enter must not print by accident; each control acts only when chosen.
    for (QPushButton* button : {m_pPrint, m_pZoomIn, m_pZoomOut, m_pClose})
        button->setAutoDefault(false);

    // The widget does not own the printer, which must outlive this dialog.
    m_pPreview = new QPrintPreviewWidget(printer, this);
    m_pPreview->setZoomMode(QPrintPreviewWidget::FitInView);
    // The function runs whenever the widget generates its pages, possibly more than once, so
    // whatever it captures by reference must outlive the dialog.
    connect(m_pPreview, &QPrintPreviewWidget::paintRequested, this,
            [paint = std::move(paintPages)](QPrinter* target) { paint(target); });

    m_pMessage = new QLabel(IdleText(), this);
    m_pMessage->setFrameShape(QFrame::Panel);
    m_pMessage->setFrameShadow(QFrame::Sunken);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_pPrint);
    controls->addWidget(m_pZoomIn);
    controls->addWidget(m_pZoomOut);
    controls->addWidget(m_pClose);
    controls->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(m_pPreview, 1);
    layout->addWidget(m_pMessage);

    connect(m_pPrint, &QPushButton::clicked, this, [this] {
        // Set before accept(), which emits its signals before it returns; closing by reject()
        // leaves the flag false.
        m_bPrintRequested = true;
        accept();
    });
    connect(m_pZoomIn, &QPushButton::clicked, this, [this] {
        if (m_nZoomSteps < kMaxZoomSteps) {
            ++m_nZoomSteps;
            ApplyZoom();
        }
    });
    connect(m_pZoomOut, &QPushButton::clicked, this, [this] {
        if (m_nZoomSteps > 0) {
            --m_nZoomSteps;
            ApplyZoom();
        }
    });
    // Needs the preview and both zoom buttons to exist; at step 0 it leaves zoom out disabled.
    ApplyZoom();
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);

    // Takes the larger of each dimension: a 500 x 900 parent gives a 640 x 900 window.
    if (parent)
        resize(parent->size().expandedTo(QSize(640, 480)));
    else
        resize(800, 900);
}

void QtPrintPreviewDialog::ApplyZoom()
{
    // Every step is relative to the whole page at the window's size now.
    m_pPreview->setZoomMode(QPrintPreviewWidget::FitInView);
    if (m_nZoomSteps > 0) {
        // Read after the switch to FitInView, so it is the fit scale and not the last zoom;
        // otherwise steps would compound.
        const qreal fit = m_pPreview->zoomFactor();
        // This leaves the fit mode. Step 2 is 1.5625 times the fit, step 8 about 5.96 times.
        m_pPreview->setZoomFactor(fit * std::pow(kZoomStep, m_nZoomSteps));
        // Qt keeps the page's centre; the drawing starts at the page's top-left corner.
        if (auto* view = m_pPreview->findChild<QGraphicsView*>()) {
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        }
    }
    m_pZoomIn->setEnabled(m_nZoomSteps < kMaxZoomSteps);
    m_pZoomOut->setEnabled(m_nZoomSteps > 0);
}

bool QtPrintPreviewDialog::event(QEvent* e)
{
    // Hovered controls send their prompt up to the window, as a frame's status bar shows it.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        m_pMessage->setText(tip.isEmpty() ? IdleText() : tip);
        // Handled here, so the tip does not travel on to the parent window.
        return true;
    }
    return QDialog::event(e);
}
