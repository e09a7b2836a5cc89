/*
 * Builds the analysis settings dialog and turns its controls back into settings. The constructor
 * fills the controls from a copy of the settings, then connects the signals that keep them
 * consistent. Window parameters are written into that copy as they are edited, so each kind keeps
 * its own value while the user switches between kinds. The other values stay in their controls
 * until Settings() gathers them.
 */
#include "explore/AnalysisSettingsDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "analysis/RealFft.h"
#include "res/LongAnalysisTexts.h"

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The dialog's boxes show three decimals of the parameters, two of the overlap.
constexpr double kParameterPlace = 0.001;
// Each place must match the decimals set on its box: 0.001 with three, 0.01 with two.
constexpr double kOverlapPlace = 0.01;

} // namespace

AnalysisSettingsDialog::AnalysisSettingsDialog(const analysis::LongAnalysisSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    using namespace analysis_texts;
    setWindowTitle(Text(kDialogTitle));
    auto* form = new QFormLayout;

    m_pLength = new QSpinBox(this);
    // The range goes before the value, because a spin box clamps to its current range and the
    // default one ends at 99.
    m_pLength->setRange(static_cast<int>(analysis::kFrameLengthRange.low), static_cast<int>(analysis::kFrameLengthRange.high));
    m_pLength->setValue(settings.length);
    form->addRow(Text(kLength), m_pLength);

    m_pKind = new QComboBox(this);
    // The item's data carries the kind, as index and kind differ: index 0 is kind 0, but index 1
    // is already the flat-top window.
    m_pKind->addItem(Text(kWindowOfDialog), 0);
    for (int kind = analysis::kFlatTopWindow; kind < analysis::kWindowKindCount; ++kind)
        m_pKind->addItem(Text(analysis_texts::kLongKindCaptions[kind - analysis::kFlatTopWindow]), kind);
    // The inverse of the item order above: the flat-top kind gives index 1, the next one 2. A kind
    // that is not for long frames shows as the first item.
    m_pKind->setCurrentIndex(analysis::IsLongFrameKind(settings.kind) ? settings.kind - analysis::kFlatTopWindow + 1 : 0);
    form->addRow(Text(kWindow), m_pKind);

    m_pParameter = new QDoubleSpinBox(this);
    m_pParameter->setDecimals(3);
    form->addRow(Text(kParameter), m_pParameter);

    auto* span = new QGroupBox(Text(kSpanGroup), this);
    auto* spanLayout = new QVBoxLayout(span);
    m_pFrame = new QRadioButton(Text(kSpanFrame), span);
    m_pRange = new QRadioButton(Text(kSpanRange), span);
    m_pWhole = new QRadioButton(Text(kSpanWhole), span);
    // The group gives one signal for all three buttons, even though one of them sits in a nested
    // row.
    auto* group = new QButtonGroup(this);
    group->addButton(m_pFrame);
    group->addButton(m_pRange);
    group->addButton(m_pWhole);
    m_pFrom = new QDoubleSpinBox(span);
    m_pTo = new QDoubleSpinBox(span);
    for (QDoubleSpinBox* box : {m_pFrom, m_pTo}) {
        // Without this the default maximum of 99.99 would cut a start of 120 s.
        box->setRange(0.0, 1e7);
        box->setDecimals(3);
    }
    m_pFrom->setValue(settings.fromSeconds.value_or(0.0));
    m_pTo->setValue(settings.toSeconds.value_or(0.0));
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_pRange);
    rangeRow->addWidget(m_pFrom);
    rangeRow->addWidget(new QLabel(Text(kRangeTo), span));
    rangeRow->addWidget(m_pTo);
    spanLayout->addWidget(m_pFrame);
    spanLayout->addLayout(rangeRow);
    spanLayout->addWidget(m_pWhole);
    (settings.span == analysis::SpanKind::Whole ? m_pWhole : settings.span == analysis::SpanKind::Range ? m_pRange : m_pFrame)
        ->setChecked(true);

    m_pOverlap = new QDoubleSpinBox(this);
    m_pOverlap->setRange(analysis::kOverlapRange.ShownLow(kOverlapPlace), analysis::kOverlapRange.ShownHigh(kOverlapPlace));
    m_pOverlap->setSingleStep(analysis::kOverlapRange.step);
    m_pOverlap->setDecimals(2);
    // The box rounds to two decimals and Settings() reads the box, so an overlap of 0.666 comes
    // back as 0.67.
    m_pOverlap->setValue(settings.overlap);
    m_pAverage = new QComboBox(this);
    m_pAverage->addItem(Text(kMean));
    m_pAverage->addItem(Text(kMedian));
    m_pAverage->addItem(Text(kMax));
    // The items must stand in the order of the AverageKind values, since the index is cast from
    // and to that enum.
    m_pAverage->setCurrentIndex(static_cast<int>(settings.average));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* averaging = new QFormLayout;
    averaging->addRow(Text(kOverlap), m_pOverlap);
    averaging->addRow(Text(kAverage), m_pAverage);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(span);
    layout->addLayout(averaging);
    layout->addWidget(buttons);

    connect(m_pKind, &QComboBox::currentIndexChanged, this, [this] { ShowParameter(); });
    // Stores an edit under the kind chosen at that moment. Kinds without a case here have no
    // parameter to store.
    connect(m_pParameter, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        switch (Kind()) {
        case analysis::kKaiserWindow:
            m_settings.parameters.kaiserBeta = v;
            break;
        case analysis::kGaussianWindow:
            m_settings.parameters.gaussianSigma = v;
            break;
        case analysis::kTukeyWindow:
            m_settings.parameters.tukeyAlpha = v;
            break;
        default:
            break;
        }
    });
    // A change of button signals twice, once for the button going off and once for the one going
    // on. The handler only reads the present state, so the repeat does no harm.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { EnableSpanControls(); });
    // The initial values were set before the signals were connected, so the dependent controls
    // need this first pass.
    ShowParameter();
    EnableSpanControls();
}

int AnalysisSettingsDialog::Kind() const { return m_pKind->currentData().toInt(); }

void AnalysisSettingsDialog::ShowParameter()
{
    const int kind = Kind();
    const bool has = analysis::WindowParameterName(kind) != nullptr;
    m_pParameter->setEnabled(has);
    if (!has)
        return;
    // Relies on a kind with a parameter name having a range too, as the pointer is not tested.
    const analysis::ParameterRange& range = *analysis::WindowParameterRange(kind);
    const double value = analysis::WindowParameterOf(kind, m_settings.parameters);
    // Setting the range can clamp the previous kind's value and signal a change, which would then
    // be stored as the new kind's parameter. Blocking also keeps the stored value unrounded:
    // 0.12345 shows as 0.123 but is returned whole unless edited.
    const QSignalBlocker quiet(m_pParameter);
    m_pParameter->setRange(range.ShownLow(kParameterPlace), range.ShownHigh(kParameterPlace));
    m_pParameter->setSingleStep(range.step);
    m_pParameter->setValue(value);
}

void AnalysisSettingsDialog::EnableSpanControls()
{
    m_pFrom->setEnabled(m_pRange->isChecked());
    m_pTo->setEnabled(m_pRange->isChecked());
    // A single frame leaves nothing to overlap or average. Greyed controls keep their values, and
    // Settings() still reads them.
    const bool average = !m_pFrame->isChecked();
    m_pOverlap->setEnabled(average);
    m_pAverage->setEnabled(average);
}

analysis::LongAnalysisSettings AnalysisSettingsDialog::Settings() const
{
    // Starts from the copy because the window parameters live there and not in the box, which
    // shows just one of them.
    analysis::LongAnalysisSettings s = m_settings;
    s.length = m_pLength->value();
    s.kind = Kind();
    // No control here holds a sample position, so one given to the dialog is dropped.
    s.atSample.reset();
    s.span = m_pWhole->isChecked() ? analysis::SpanKind::Whole
             : m_pRange->isChecked() ? analysis::SpanKind::Range
                                     : analysis::SpanKind::Frame;
    // Stored whatever the span is, so the start is set even for a frame or the whole file. The end
    // is set only when it lies after the start: 5 to 8 keeps 8, 5 to 0 leaves it empty.
    s.fromSeconds = m_pFrom->value();
    // A range that ends at 0 s ends with the file.
    s.toSeconds = m_pTo->value() > m_pFrom->value() ? std::optional<double>(m_pTo->value()) : std::nullopt;
    s.overlap = m_pOverlap->value();
    s.average = static_cast<analysis::AverageKind>(m_pAverage->currentIndex());
    return s;
}
