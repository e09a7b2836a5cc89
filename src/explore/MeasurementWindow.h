// The figures of sonalyx-cli measure for what the view shows: the frame, or the span or
// the whole file when the analysis settings ask for one, with the harmonics' table. It
// follows every change of the view and takes the band, the weighting and the reference
// as its own controls (kept in the settings for the next start). It measures off the UI
// thread; a result the view has moved on from, or a cancelled one, never shows.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "analysis/AudioWeighting.h"
#include "analysis/DistortionMeasurement.h"
#include "analysis/LongAnalysis.h"
#include "analysis/MeasurementBand.h"
#include "plot/MeasurementFigures.h"

class BackgroundJob;
class CSonalyxView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class DialogPlacement;
class QLabel;
class QtMainWindow;
class QTableWidget;

class MeasurementWindow : public QWidget {
public:
    // The reference as the controls hold it: a sine at levelDbfs measures value in unit.
    struct ReferenceSetting {
        double levelDbfs = 0.0;
        double value = 1.228;
        ReferenceUnit unit = ReferenceUnit::Volt;
        bool operator==(const ReferenceSetting&) const = default;
    };

    MeasurementWindow(std::function<CSonalyxView*()> view, QWidget* parent);
    ~MeasurementWindow() override;

    // Shows the window of the main window's view (made the first time, beside the plot
    // where placement says it is), measuring what the view shows.
    static MeasurementWindow* Show(MeasurementWindow* shown, QtMainWindow& window, const DialogPlacement* placement);

    // Measures what the view shows now, unless that is what the window shows already.
    void Follow();

    void SetBand(const analysis::MeasurementBand& band);
    void SetWeighting(analysis::Weighting weighting);
    void SetReference(const std::optional<ReferenceSetting>& reference);
    const analysis::MeasurementBand& Band() const { return m_band; }
    analysis::Weighting GetWeighting() const { return m_weighting; }
    const std::optional<ReferenceSetting>& Reference() const { return m_reference; }

    // While a measurement goes on in the background.
    bool IsMeasuring() const;
    // The figure's text as shown ("> 150.000"), by sonalyx-cli's key; empty when not shown.
    QString FigureText(const QString& key) const;
    QTableWidget* FiguresTable() const { return m_pFigures; }
    // The controls: the band's choice and edges, the weighting, the reference's switch,
    // level, value and unit.
    QComboBox* BandBox() const { return m_pBand; }
    QDoubleSpinBox* BandLowBox() const { return m_pBandLow; }
    QDoubleSpinBox* BandHighBox() const { return m_pBandHigh; }
    QComboBox* WeightingBox() const { return m_pWeighting; }
    QCheckBox* ReferenceBox() const { return m_pReference; }
    QDoubleSpinBox* ReferenceLevelBox() const { return m_pReferenceLevel; }
    QDoubleSpinBox* ReferenceValueBox() const { return m_pReferenceValue; }
    QComboBox* ReferenceUnitBox() const { return m_pReferenceUnit; }
    QTableWidget* HarmonicsTable() const { return m_pHarmonics; }
    // Why nothing is shown, or what is measured.
    QString StatusText() const;
    QString SubjectText() const;
    // What is wrong with the controls' reference; empty when nothing is.
    QString NoteText() const;
    // The settings entries that remember the controls.
    static constexpr const char* kSection = "Measurement";

private:
    // What a measurement was made of: a new one is made when any of it changes.
    struct Key {
        analysis::LongAnalysisSettings settings;
        int percent = 0;
        ChannelChoice channel;
        std::uint64_t load = 0;
        bool inPlace = false;
        analysis::MeasurementBand band;
        analysis::Weighting weighting = analysis::Weighting::None;
        bool operator==(const Key& o) const;
    };

    void BuildControls();
    void ControlsChanged();
    void Load();
    void Save() const;
    void Measure(CSonalyxView& view, const Key& key);
    void Show(const Key& key, const analysis::DistortionResult& result);
    void ShowStatus(const QString& text);
    void Fill();

    std::function<CSonalyxView*()> m_view;
    analysis::MeasurementBand m_band;
    analysis::Weighting m_weighting = analysis::Weighting::None;
    std::optional<ReferenceSetting> m_reference;
    bool m_bUpdatingControls = false;

    // The key of the result shown (or asked for), and of a cancelled one.
    std::optional<Key> m_shownKey;
    std::optional<Key> m_cancelledKey;
    std::optional<analysis::DistortionReading> m_reading;
    BackgroundJob* m_pJob = nullptr;

    QComboBox* m_pBand = nullptr;
    QDoubleSpinBox* m_pBandLow = nullptr;
    QDoubleSpinBox* m_pBandHigh = nullptr;
    QComboBox* m_pWeighting = nullptr;
    QCheckBox* m_pReference = nullptr;
    QDoubleSpinBox* m_pReferenceLevel = nullptr;
    QDoubleSpinBox* m_pReferenceValue = nullptr;
    QComboBox* m_pReferenceUnit = nullptr;
    QLabel* m_pSubject = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pNote = nullptr;
    QTableWidget* m_pFigures = nullptr;
    QTableWidget* m_pHarmonics = nullptr;
};
