#pragma once

#include "calibration/calibrationrun.h"
#include "session/correction.h"
#include "store/lenscalibration.h"
#include "store/rowchanges.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class CalibrationDialog;
}
class ProjectStore;

// "Lens calibration..." of the Samples tab: the pictures of a checkerboard
// (a folder of photos or a video), the board and the frames to look at; the
// search runs in a worker (calibration::CalibrationRun) with its progress and
// Stop; each view used is listed with its corners drawn and its error, then
// the RMS reprojection error. Save stores the lens in the project through
// correction::storeCalibration (samples already corrected are corrected again
// in the same undoable step); the project's calibration can be removed the
// same way.
class CalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrationDialog(QWidget *parent = nullptr);
    ~CalibrationDialog() override;

    // The project's store (null: none open) and what a correction started
    // now uses: the video's size (the pictures must have it), its last frame
    // and the camera height; and the orientation the project measures its
    // pictures in, which the board's pictures are read in.
    void setProject(ProjectStore *store, const correction::Setup &setup,
                    Orientation orientation = Orientation::Stored);

    bool isSearching() const;
    // What the last search found; none before one ended.
    const std::optional<calibration::RunOutcome> &outcome() const { return m_outcome; }

public Q_SLOTS:
    void chooseFolder();
    void chooseVideo();
    // Starts the search over the chosen source, or says what is missing.
    void startSearch();
    void stopSearch();
    // Stores the lens found; removes the project's.
    void save();
    void removeStored();
    // Closing the dialog stops a search going on.
    void reject() override;

Q_SIGNALS:
    // A search ended: with a lens found, or failed or stopped.
    void searchFinished(bool calibrated);
    // A short note for the status bar.
    void statusMessage(const QString &text);

private:
    void runProgress(int done, int total, bool drawing);
    void runFinished(const calibration::RunOutcome &outcome);
    void projectChanged(const ChangeSet &changes);
    // Shows the project's calibration and what can be done.
    void showStored();
    void updateButtons();
    void setSource(const QString &path);
    // Why the search's lens was refused, in the user's language.
    QString refusalText(const calibration::Refusal &refusal) const;

    std::unique_ptr<Ui::CalibrationDialog> ui;
    calibration::CalibrationRun *m_run = nullptr; // child
    ProjectStore *m_store = nullptr;
    correction::Setup m_setup;
    Orientation m_orientation = Orientation::Stored;
    std::optional<LensCalibration> m_stored;
    std::optional<calibration::RunOutcome> m_outcome;
    calibration::Board m_board; // the board of the last search
};
