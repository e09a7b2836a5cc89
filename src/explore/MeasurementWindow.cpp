/*
 * Measures the distortion of what the main view shows and lists the figures and harmonics. Changed
 * controls and the setters all end in SetReference, which shows, saves and applies the choices.
 * Follow then builds a Key from what the measurement depends on and calls Measure only for a key
 * that is neither shown nor cancelled. Measure works on this window's own background job, Show
 * takes the result into m_reading, and Fill writes the tables from it. The reference level is not
 * part of the Key, because it changes only how a reading is written out, not the reading.
 */
#include "explore/MeasurementWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "analysis/AnalysisProducts.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "explore/BackgroundJob.h"
#include "explore/DialogPlacement.h"
#include "plot/NumberFormat.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/MeasurementTexts.h"
#include "view/SonalyxView.h"

namespace {

using namespace measurement_texts;
using BandKind = analysis::MeasurementBand::Kind;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A figure without a name in kFigureNames is listed under its key, so a new figure still appears.
QString NameOfFigure(const char* key)
{
    for (const FigureName& f : kFigureNames)
        if (QLatin1String(f.key) == QLatin1String(key))
            return Utf8(f.name);
    return QString::fromLatin1(key);
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Starts without rows; Fill inserts them. Row heights follow the contents, and the last column
// takes up the spare width.
QTableWidget* MakeTable(const QStringList& headings, QWidget* parent)
{
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideNone);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Indexed by ReferenceUnit and also used as the stored setting and the combo box's text. The order
// must match the enum, and a renamed entry would no longer match settings already saved.
const char* kUnitNames[] = {"V", "mV", "dBV", "dBu"};
// The stored names of the band kinds, indexed by BandKind, so the order must match that enum as
// well.
const char* kBandNames[] = {"audio", "full", "given"};
// The order of the entries in the weighting box. Box index and weighting are converted through
// this array both ways, so the enum's own numbering does not matter here.
const analysis::Weighting kWeightings[] = {analysis::Weighting::None, analysis::Weighting::A, analysis::Weighting::Ccir468};

QString WeightingCaption(analysis::Weighting weighting)
{
    switch (weighting) {
    case analysis::Weighting::A: return Utf8(kWeightingA);
    case analysis::Weighting::Ccir468: return Utf8(kWeightingCcir468);
    case analysis::Weighting::None: break;
    }
    return Utf8(kWeightingNone);
}

// span picks the wording when the signal is shorter than one period: a span and a single frame
// have different texts. An error without a text of its own ends at kFailed.
QString Reason(analysis::DistortionError error, bool span)
{
    switch (error) {
    case analysis::DistortionError::None: return {};
    case analysis::DistortionError::ReadError: return Utf8(kReadError);
    case analysis::DistortionError::TooShort: return Utf8(kTooShort);
    case analysis::DistortionError::NoFundamental: return Utf8(kNoFundamental);
    case analysis::DistortionError::BadBand: return Utf8(kBandOutside);
    case analysis::DistortionError::ShorterThanPeriod: return Utf8(span ? kSpanShorterThanPeriod : kFrameShorterThanPeriod);
    case analysis::DistortionError::NotSteady: return Utf8(kNotSteady);
    case analysis::DistortionError::OutOfMemory: return Utf8(kOutOfMemory);
    case analysis::DistortionError::Failed: break;
    }
    return Utf8(kFailed);
}

// 17 significant digits bring back the same double when read again: 0.1 is stored as
// 0.10000000000000001 and reads as 0.1.
CString Number(double value) { return CString(QString::number(value, 'g', 17).toUtf8().constData()); }

double NumberOr(const CString& text, double fallback)
{
    bool ok = false;
    const double value = QString::fromUtf8(text.GetString()).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// The request for what the view shows, as sonalyx-cli measure makes it of the same
// options: ten harmonics, the strongest tone, none folded back.
analysis::AnalysisRequest RequestOf(const CSonalyxView& view)
{
    analysis::AnalysisRequest request = view.ShowsLongAnalysis() ? view.LongAnalysisRequest() : view.PlainFrameRequest();
    const analysis::AnalysisRequest defaults;
    // This and the next two lines replace what the view's request holds, so the view's own choices
    // for them do not reach the measurement.
    request.harmonics = defaults.harmonics;
    request.fundamentalHz.reset();
    request.aliased = false;
    return request;
}

} // namespace

// Anything that changes the reading must be compared here and filled in by Follow. A field left
// out would keep an old reading on screen after that field changed.
bool MeasurementWindow::Key::operator==(const Key& o) const
{
    return settings == o.settings && percent == o.percent && channel.kind == o.channel.kind && channel.index == o.channel.index &&
           load == o.load && inPlace == o.inPlace && band == o.band && weighting == o.weighting;
}

MeasurementWindow::MeasurementWindow(std::function<CSonalyxView*()> view, QWidget* parent)
    : QWidget(parent, Qt::Window), m_view(std::move(view))
{
    setWindowTitle(Utf8(kTitle));
    // The order matters. BuildControls ends in SetReference, which saves the choices and calls
    // Follow: the job must exist by then, and Load must have run, or the defaults would overwrite
    // the stored settings.
    m_pJob = new BackgroundJob(this, this);
    Load();
    BuildControls();
    resize(540, 780);
}

// Returns the window it was given, or a new one when that is null; the caller keeps the pointer
// for the next call.
MeasurementWindow* MeasurementWindow::Show(MeasurementWindow* shown, QtMainWindow& window, const DialogPlacement* placement)
{
    if (shown == nullptr) {
        // The window may outlive the explorer while the main window is torn down: it asks the main window.
        shown = new MeasurementWindow(
            [main = QPointer<QtMainWindow>(&window)] {
                QtViewWidget* widget = main ? main->ViewWidget() : nullptr;
                // Gives nullptr when the main window is gone, has no view widget or holds another
                // type of view; Follow then shows that nothing is loaded.
                return widget != nullptr ? dynamic_cast<CSonalyxView*>(widget->View()) : nullptr;
            },
            &window);
        // Placed only when it is made, so a window the user has moved stays where it was put.
        if (placement != nullptr && window.screen() != nullptr)
            shown->move(DialogPlacement::PlaceBeside(placement->PlotOnScreen(), shown->frameGeometry().size(),
                                                     window.screen()->availableGeometry()));
    }
    // Brings the window up to date before it appears, since changes made while it was hidden were
    // not followed.
    shown->Follow();
    shown->show();
    shown->raise();
    return shown;
}

// The job stops its worker first: what it would be told of goes with the window.
MeasurementWindow::~MeasurementWindow() = default;

void MeasurementWindow::BuildControls()
{
    auto* grid = new QGridLayout;
    auto* bandLabel = new QLabel(Utf8(kBand), this);
    m_pBand = new QComboBox(this);
    // The entries stand in the order of BandKind, because the index is cast to that enum and back.
    m_pBand->addItems({Utf8(kBandAudio), Utf8(kBandFull), Utf8(kBandGiven)});
    bandLabel->setBuddy(m_pBand);
    auto spin = [this](double lo, double hi, int decimals) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(lo, hi);
        box->setDecimals(decimals);
        // Reports a value when it is committed, not at each key. Otherwise typing 20000 would save
        // and measure 2, 20, 200 and 2000 on the way.
        box->setKeyboardTracking(false);
        return box;
    };
    m_pBandLow = spin(0.0, 1e7, 1);
    m_pBandHigh = spin(0.0, 1e7, 1);
    // A label and its row of controls, left-aligned.
    auto row = [grid](int at, QWidget* label, std::initializer_list<QWidget*> controls) {
        grid->addWidget(label, at, 0);
        auto* line = new QHBoxLayout;
        for (QWidget* control : controls)
            line->addWidget(control);
        line->addStretch(1);
        grid->addLayout(line, at, 1);
    };
    row(0, bandLabel, {m_pBand, m_pBandLow, new QLabel(Utf8(kBandTo), this), m_pBandHigh});

    auto* weightingLabel = new QLabel(Utf8(kWeighting), this);
    m_pWeighting = new QComboBox(this);
    for (analysis::Weighting w : kWeightings)
        m_pWeighting->addItem(WeightingCaption(w));
    weightingLabel->setBuddy(m_pWeighting);
    row(1, weightingLabel, {m_pWeighting});

    m_pReference = new QCheckBox(Utf8(kReference), this);
    m_pReferenceLevel = spin(-400.0, 400.0, 2);
    m_pReferenceValue = spin(-1e6, 1e6, 4);
    m_pReferenceUnit = new QComboBox(this);
    for (const char* unit : kUnitNames)
        m_pReferenceUnit->addItem(QString::fromLatin1(unit));
    row(2, m_pReference, {m_pReferenceLevel, new QLabel(Utf8(kReferenceEquals), this), m_pReferenceValue, m_pReferenceUnit});

    m_pSubject = new QLabel(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    m_pNote = new QLabel(this);
    // Hidden until Fill finds a reference it cannot use.
    m_pNote->hide();
    m_pFigures = MakeTable({Utf8(kFigureHeading), Utf8(kValueHeading)}, this);
    // The column without a heading holds the mark of a folded harmonic.
    m_pHarmonics = MakeTable({Utf8(kOrderHeading), Utf8(kFrequencyHeading), Utf8(kLevelHeading), Utf8(kSnrHeading), QString()}, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_pNote);
    layout->addWidget(m_pSubject);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pFigures, 4);
    layout->addWidget(m_pHarmonics, 2);

    SetReference(m_reference);  // the controls show what Load read
    // Connected only after the controls have been filled, so that building the window does not
    // count as a change by the user.
    auto changed = [this] { ControlsChanged(); };
    connect(m_pBand, &QComboBox::currentIndexChanged, this, changed);
    connect(m_pWeighting, &QComboBox::currentIndexChanged, this, changed);
    connect(m_pReferenceUnit, &QComboBox::currentIndexChanged, this, changed);
    connect(m_pReference, &QCheckBox::toggled, this, changed);
    for (QDoubleSpinBox* box : {m_pBandLow, m_pBandHigh, m_pReferenceLevel, m_pReferenceValue})
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
}

void MeasurementWindow::SetBand(const analysis::MeasurementBand& band)
{
    m_band = band;
    // Passes the present reference on unchanged, just to go through the common path that shows,
    // saves and measures.
    SetReference(m_reference);
}

void MeasurementWindow::SetWeighting(analysis::Weighting weighting)
{
    m_weighting = weighting;
    SetReference(m_reference);
}

// Every setter ends here: the controls show the choices, which are kept and measured.
void MeasurementWindow::SetReference(const std::optional<ReferenceSetting>& reference)
{
    m_reference = reference;
    // Setting a control emits its change signal. Without the flag, ControlsChanged would read
    // controls that are only partly updated and overwrite the choices with a mixture of old and
    // new.
    m_bUpdatingControls = true;
    m_pBand->setCurrentIndex(static_cast<int>(m_band.kind));
    m_pBandLow->setValue(m_band.lowHz);
    m_pBandHigh->setValue(m_band.highHz);
    // The limits can be edited only for a given band, but their values stay visible and are kept
    // for the other kinds.
    m_pBandLow->setEnabled(m_band.kind == BandKind::Given);
    m_pBandHigh->setEnabled(m_band.kind == BandKind::Given);
    for (int i = 0; i < static_cast<int>(std::size(kWeightings)); ++i)
        if (kWeightings[i] == m_weighting)
            m_pWeighting->setCurrentIndex(i);
    // Without a reference, the disabled controls show the defaults, so unticking the box also
    // resets the three values.
    const ReferenceSetting shown = m_reference.value_or(ReferenceSetting{});
    m_pReference->setChecked(m_reference.has_value());
    m_pReferenceLevel->setValue(shown.levelDbfs);
    m_pReferenceValue->setValue(shown.value);
    m_pReferenceUnit->setCurrentIndex(static_cast<int>(shown.unit));
    // The casts give the braced list one element type; with the differing widget types it would
    // not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_pReferenceLevel), static_cast<QWidget*>(m_pReferenceValue),
                       static_cast<QWidget*>(m_pReferenceUnit)})
        w->setEnabled(m_reference.has_value());
    m_bUpdatingControls = false;
    Save();
    Follow();
    // Needed even though Follow may have filled the tables: when only the reference changed, the
    // key is the same and Follow returns early, and this writes the present reading against the
    // new reference.
    Fill();
}

void MeasurementWindow::ControlsChanged()
{
    if (m_bUpdatingControls)
        return;
    analysis::MeasurementBand band;
    // currentIndex is -1 when nothing is selected; max turns that into the first entry, so the
    // cast and the array index below stay in range.
    band.kind = static_cast<BandKind>(std::max(0, m_pBand->currentIndex()));
    band.lowHz = m_pBandLow->value();
    band.highHz = m_pBandHigh->value();
    // Set directly and not through SetBand, which would write the old reference back into the
    // controls before they are read below, and would measure once with only half of the change.
    m_band = band;
    m_weighting = kWeightings[std::max(0, m_pWeighting->currentIndex())];
    std::optional<ReferenceSetting> reference;
    if (m_pReference->isChecked())
        reference = ReferenceSetting{m_pReferenceLevel->value(), m_pReferenceValue->value(),
                                     static_cast<ReferenceUnit>(std::max(0, m_pReferenceUnit->currentIndex()))};
    SetReference(reference);
}

// Without an application object, or for names it does not know, the members keep their defaults. A
// missing or unreadable band limit becomes the matching limit of the audio band.
void MeasurementWindow::Load()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const CSettingsStore& store = app->GetSettingsStore();
    const std::string band = store.GetString(kSection, "Band", "audio").GetString();
    for (int i = 0; i < static_cast<int>(std::size(kBandNames)); ++i)
        if (band == kBandNames[i])
            m_band.kind = static_cast<BandKind>(i);
    m_band.lowHz = NumberOr(store.GetString(kSection, "BandLowHz", ""), analysis::kAudioBandLowHz);
    m_band.highHz = NumberOr(store.GetString(kSection, "BandHighHz", ""), analysis::kAudioBandHighHz);
    if (const std::optional<analysis::Weighting> w = analysis::WeightingFromName(store.GetString(kSection, "Weighting", "none").GetString()))
        m_weighting = *w;
    // The stored level, value and unit are read only when the reference was switched on; a missing
    // entry counts as off.
    if (store.GetString(kSection, "Reference", "0") == CString("1")) {
        ReferenceSetting reference;
        reference.levelDbfs = NumberOr(store.GetString(kSection, "ReferenceDbfs", ""), reference.levelDbfs);
        reference.value = NumberOr(store.GetString(kSection, "ReferenceValue", ""), reference.value);
        const std::string unit = store.GetString(kSection, "ReferenceUnit", "V").GetString();
        for (int i = 0; i < static_cast<int>(std::size(kUnitNames)); ++i)
            if (unit == kUnitNames[i])
                reference.unit = static_cast<ReferenceUnit>(i);
        m_reference = reference;
    }
}

void MeasurementWindow::Save() const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    CSettingsStore& store = app->GetSettingsStore();
    store.WriteString(kSection, "Band", kBandNames[static_cast<int>(m_band.kind)]);
    store.WriteString(kSection, "BandLowHz", Number(m_band.lowHz));
    store.WriteString(kSection, "BandHighHz", Number(m_band.highHz));
    store.WriteString(kSection, "Weighting", analysis::WeightingName(m_weighting));
    store.WriteString(kSection, "Reference", m_reference ? "1" : "0");
    // With the reference off, the three older entries stay in the store untouched, and Load does
    // not read them.
    if (m_reference) {
        store.WriteString(kSection, "ReferenceDbfs", Number(m_reference->levelDbfs));
        store.WriteString(kSection, "ReferenceValue", Number(m_reference->value));
        store.WriteString(kSection, "ReferenceUnit", kUnitNames[static_cast<int>(m_reference->unit)]);
    }
}

bool MeasurementWindow::IsMeasuring() const { return m_pJob->IsRunning(); }

// Called after a change of the view or of the choices. It is cheap when nothing that matters has
// changed, because the key comparison ends it.
void MeasurementWindow::Follow()
{
    CSonalyxView* view = m_view ? m_view() : nullptr;
    if (view == nullptr || !view->m_bLoaded || !m_band.IsValid()) {
        m_shownKey.reset();  // before the cancel, which then tells of no result of its own
        m_pJob->Cancel();
        m_reading.reset();
        m_pSubject->clear();
        ShowStatus(Utf8(view == nullptr || !view->m_bLoaded ? kNotLoaded : kBadBand));
        Fill();
        return;
    }
    const analysis::AnalysisRequest request = RequestOf(*view);
    Key key;
    key.settings = request.settings;
    // An average does not depend on the position: moving from 12 to 60 percent leaves the key
    // equal and measures nothing, while for a single frame it gives a new key.
    key.percent = request.settings.IsAverage() ? 0 : request.percent;  // a span stays where it is
    key.channel = request.channel;
    key.load = view->LoadNumber();
    key.inPlace = view->ShowsSourceInPlace();
    key.band = m_band;
    key.weighting = m_weighting;
    // An empty key equals nothing. The cancelled key is checked as well, or the next change of the
    // view would restart what the user has just stopped.
    if (key == m_shownKey || key == m_cancelledKey)
        return;
    // Once something else is asked for, the cancelled measurement may run again: cancel A, move to
    // B, return to A, and A is measured.
    m_cancelledKey.reset();
    Measure(*view, key);
}

void MeasurementWindow::Measure(CSonalyxView& view, const Key& key)
{
    analysis::AnalysisRequest request = RequestOf(view);
    SignalFacts facts = view.ShownSource().Facts();
    // The length is taken from the view and not from the source's own facts, so that the span is
    // worked out on the signal as the view counts it.
    facts.frames = view.SignalFrames();
    analysis::ApplyMeasurementBand(m_band, facts.sampleRateHz, request);
    request.weighting = m_weighting;
    const analysis::SampleSpan samples = request.Samples(facts);
    // Says what is being measured: a frame by its first sample, length and window, a range by its
    // limits in seconds. At 48000 Hz, start 24000 and count 48000 give 0.5 and 1.5.
    if (!request.settings.IsAverage())
        m_pSubject->setText(Utf8(kSubjectFrame)
                                .arg(samples.start)
                                .arg(request.settings.length)
                                .arg(Utf8(CSonalyxView::LongKindCaption(request.settings.kind))));
    else if (request.settings.span == analysis::SpanKind::Whole)
        m_pSubject->setText(Utf8(kSubjectWhole));
    else
        m_pSubject->setText(Utf8(kSubjectRange)
                                .arg(QString::fromStdString(FormatFixed(static_cast<double>(samples.start) / facts.sampleRateHz, 0, 3)))
                                .arg(QString::fromStdString(
                                    FormatFixed(static_cast<double>(samples.start + samples.count) / facts.sampleRateHz, 0, 3))));
    m_shownKey = key;  // the one asked for: a run it replaces tells of no cancel
    m_reading.reset();
    // Off the UI thread, as a long frame or a span may take a while; a short one is taken
    // at once. The worker reads its own copy of the record's source, and keeps the samples it reads.
    const CSonalyxView::AnalysedRecord record = view.AnalysedRecordSource();
    // The worker's lambda holds record even when it reads in place, because record keeps that
    // source alive for as long as the work runs.
    const SignalSource* inPlace = view.ShowsSourceInPlace() ? &view.ShownSource() : nullptr;
    // Shared by the worker, which fills it, and done, which reads it after the job has joined the
    // worker; so it needs no lock.
    auto result = std::make_shared<analysis::DistortionResult>();
    auto work = [record, inPlace, request, result](BackgroundJob::Progress&) {
        try {
            *result = analysis::DistortionOf(inPlace != nullptr ? *inPlace : record.source, request);
        } catch (const std::exception&) {
            result->error = analysis::DistortionError::OutOfMemory;
        }
    };
    auto done = [this, key, result](bool) {
        // A result is shown only while its key is still the one asked for.
        if (m_shownKey == key)
            Show(key, *result);
    };
    auto cancelled = [this, key] {
        if (!(m_shownKey == key))
            return;  // replaced by a later measurement
        // Remembers what was stopped, so that Follow leaves it alone, and clears the shown key, as
        // no result belongs to it.
        m_cancelledKey = key;
        m_shownKey.reset();
        ShowStatus(Utf8(kCancelled));
        Fill();
    };
    // Not modal, so the main view can still be used. With no delay set, the progress dialog
    // appears at the first poll after the job's quick wait.
    BackgroundJob::Look look;
    look.title = kTitle;
    look.label = kMeasuring;
    // Set before Start, because a short measurement ends inside it and puts its own status here;
    // set afterwards, this text would cover the result.
    ShowStatus(Utf8(kMeasuring));
    Fill();
    // No callback runs when there was no thread, so the failure is shown directly, as a lack of
    // memory.
    if (!m_pJob->Start(std::move(work), std::move(done), std::move(cancelled), look))
        Show(key, {analysis::DistortionError::OutOfMemory, {}});
}

void MeasurementWindow::Show(const Key& key, const analysis::DistortionResult& result)
{
    // The key is kept for a failure too, so that the same request is not measured again at each
    // change of the view that leaves it equal.
    m_shownKey = key;
    if (result.error != analysis::DistortionError::None) {
        m_reading.reset();
        ShowStatus(Reason(result.error, key.settings.IsAverage()));
    } else {
        m_reading = result.reading;
        ShowStatus({});
    }
    Fill();
}

void MeasurementWindow::ShowStatus(const QString& text)
{
    m_pStatus->setText(text);
    // An empty status is hidden, which leaves its room to the tables.
    m_pStatus->setVisible(!text.isEmpty());
}

// Rebuilds the note and both tables from m_reading and m_reference, so it must run after either
// changes. Without a reading the tables stay empty, but the note on the reference is still shown.
void MeasurementWindow::Fill()
{
    // ReferenceOf gives nothing for values that make no usable reference. The note then says so,
    // and the figures are listed as if none were set.
    const bool badReference = m_reference && !ReferenceOf(m_reference->levelDbfs, m_reference->value, m_reference->unit);
    m_pNote->setText(badReference ? Utf8(kBadReference) : QString());
    m_pNote->setVisible(badReference);
    m_pFigures->setRowCount(0);
    m_pHarmonics->setRowCount(0);
    if (!m_reading)
        return;
    std::optional<MeasurementReference> reference;
    if (m_reference)
        reference = ReferenceOf(m_reference->levelDbfs, m_reference->value, m_reference->unit);
    auto addFigure = [this](const char* key, const QString& text) {
        const int row = m_pFigures->rowCount();
        m_pFigures->insertRow(row);
        QTableWidgetItem* name = Cell(NameOfFigure(key), Qt::AlignLeft);
        // Keeps the key beside the displayed name, so that FigureText can find the row whatever
        // the name's wording.
        name->setData(Qt::UserRole, QString::fromLatin1(key));
        m_pFigures->setItem(row, 0, name);
        m_pFigures->setItem(row, 1, Cell(text, Qt::AlignRight));
    };
    for (const MeasurementFigure& f : MeasurementFigures(*m_reading, reference))
        addFigure(f.key, QString::fromStdString(MeasurementFigureText(f)));
    addFigure("band_hz", QString::fromStdString(MeasurementBandEdgeText(m_reading->bandLowHz)) + Utf8(kBandTo) +
                             QString::fromStdString(MeasurementBandEdgeText(m_reading->bandHighHz)));
    // Taken from the present choice and not from the reading. The two agree, because a changed
    // weighting makes Follow drop the old reading before the tables are filled.
    addFigure("weighting", WeightingCaption(m_weighting));
    for (const analysis::HarmonicReading& h : m_reading->harmonics) {
        const int row = m_pHarmonics->rowCount();
        m_pHarmonics->insertRow(row);
        const HarmonicTexts cells = HarmonicTextsOf(h);
        m_pHarmonics->setItem(row, 0, Cell(QString::number(h.order), Qt::AlignRight));
        m_pHarmonics->setItem(row, 1, Cell(QString::fromStdString(cells.frequencyHz), Qt::AlignRight));
        m_pHarmonics->setItem(row, 2, Cell(QString::fromStdString(cells.levelDbc), Qt::AlignRight));
        m_pHarmonics->setItem(row, 3, Cell(QString::fromStdString(cells.snrDb), Qt::AlignRight));
        // The last cell stays empty unless the harmonic is marked as folded.
        m_pHarmonics->setItem(row, 4, Cell(h.folded ? Utf8(kFolded) : QString(), Qt::AlignLeft));
    }
    m_pFigures->resizeColumnsToContents();
    m_pHarmonics->resizeColumnsToContents();
}

// Looks a figure up by key, such as "band_hz", and returns its text as displayed, or an empty
// string when it is not listed, as while there is no reading.
QString MeasurementWindow::FigureText(const QString& key) const
{
    for (int row = 0; row < m_pFigures->rowCount(); ++row)
        if (m_pFigures->item(row, 0)->data(Qt::UserRole).toString() == key)
            return m_pFigures->item(row, 1)->text();
    return {};
}

QString MeasurementWindow::StatusText() const { return m_pStatus->text(); }
QString MeasurementWindow::SubjectText() const { return m_pSubject->text(); }
QString MeasurementWindow::NoteText() const { return m_pNote->text(); }
