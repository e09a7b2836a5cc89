// The print preview window: the job's pages as they will come out of the printer,
// with the controls to print, zoom and close, and a message pane for their prompts.
#pragma once

#include <functional>

#include <QDialog>

class QEvent;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

class QtPrintPreviewDialog : public QDialog {
public:
    // paintPages draws the whole job on the printer it is given (the preview's stand-in).
    QtPrintPreviewDialog(QPrinter* printer, std::function<void(QPrinter*)> paintPages,
                         QWidget* parent = nullptr);

    // TRUE when the window was closed by its print control: the caller prints next.
    bool PrintRequested() const { return m_bPrintRequested; }

    QPrintPreviewWidget* PreviewWidget() const { return m_pPreview; }
    QPushButton* PrintButton() const { return m_pPrint; }
    QPushButton* ZoomInButton() const { return m_pZoomIn; }
    QPushButton* ZoomOutButton() const { return m_pZoomOut; }
    QPushButton* CloseButton() const { return m_pClose; }
    // The message pane: a hovered control's prompt, the idle text otherwise.
    QLabel* MessagePane() const { return m_pMessage; }

    // Zoom steps of 1.25 beyond the whole page, which is step 0 and the smallest.
    static constexpr int kMaxZoomSteps = 8;
    int ZoomSteps() const { return m_nZoomSteps; }

protected:
    bool event(QEvent* e) override;

private:
    // Shows the page at the current step with the drawing's top-left corner in view,
    // and greys the zoom control that has reached its limit.
    void ApplyZoom();

    QPrintPreviewWidget* m_pPreview;
    QPushButton* m_pPrint;
    QPushButton* m_pZoomIn;
    QPushButton* m_pZoomOut;
    QPushButton* m_pClose;
    QLabel* m_pMessage;
    bool m_bPrintRequested = false;
    int m_nZoomSteps = 0;
};
