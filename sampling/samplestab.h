#pragma once

#include <QModelIndex>
#include <QWidget>

#include "session/trackingcontroller.h"
#include "store/samplesmodel.h"

#include <QSqlTableModel>

#include <memory>

namespace Ui {
class SamplesTab;
}
class CalibrationDialog;
class FrameDating;
class QBoxLayout;
class PerspectiveCorr;
class ProjectSession;
class ProjectStore;
class QDialog;
class QFrame;
class QLabel;
class QTableWidget;
class QTimer;
class StoreTableModel;
class TimestampPopup;
class TrackingController;
struct VideoInfo;

// The Samples tab: the video with its transport bar and the capture tools.
// It shows the open project's session: its own models (samples, plants,
// zooms), made by the session, which it hands to its samples panel through
// changeModels. Every edit goes to the project's store and is in the file at
// once; new samples are dated by the session's stored rule.
class SamplesTab : public QWidget
{
    Q_OBJECT

public:
    explicit SamplesTab(QWidget *parent = nullptr);
    ~SamplesTab() override;

    // The session whose project the tab shows; set once, before any project.
    void setSession(ProjectSession *session);

    // Loads the video and the project's models; returns true on failure.
    bool openProject(const QString &videoPath);
    void closeProject();
    // While a tracking run stores samples, every other edit waits.
    bool isTracking() const;
    // Ends a tracking run at once (the window closes): what it stored stays,
    // as one step of Undo.
    void endTracking();

public Q_SLOTS:
    void removeSelectedSamples(QModelIndexList list);
    void fixTimestampForSelectedSamples(QModelIndexList list);
    void removeSelectedPlants(QModelIndexList list);
    void submitSampleModel();
    void updateWidgets(bool gainFocus);
    void updateWidgets();
    void highlightSample(float x, float y, int frame);
    void plantAdd();
    void plantSelectionChanged(QModelIndex mi);
    // "Track" and the T key: starts following the selected plant's tip from
    // its sample on the frame shown, or stops the run going.
    void toggleTracking();
    // "Track all plants" and Shift+T: every plant with a start by Track's
    // rule, in one pass; or stops the run going.
    void toggleTrackingAll();
    void stopTracking();
    // Makes the plant with this id the one clicks go to (nothing when it
    // does not exist).
    void selectPlant(int plantId);

public:
    // The id of the plant clicks go to, -1 for none.
    int selectedPlant() const;

    // Where the user was in the project: kept by the window between sessions.
    enum class Tool { None, Point, Origin };
    struct ViewState
    {
        int frame = 0; // -1: unknown (no video)
        int framesPerClick = 1;
        int plantId = -1;
        Tool tool = Tool::None;
    };
    ViewState viewState() const;
    // Chooses the tool and the plant, and asks for the frame (it is shown
    // when decoded). A plant that is gone leaves the selection as it is.
    void restoreViewState(const ViewState &state);

Q_SIGNALS:
    void changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel);
    void scrollSamplesTableBottom();
    void scrollSamplesTableTo(QModelIndex idx);
    // A short note for the status bar.
    void statusMessage(const QString &text);
    // How a tracking run goes and why it ended; stays on the status bar.
    void trackingMessage(const QString &text);
    void trackingChanged(bool running);
    // The plant in this row of the plants model is the one clicks go to.
    void plantSelected(int row);

private Q_SLOTS:
    void setMaximumFramesCount(int count);
    // Asks for the frame typed into the frame box (Enter, the focus gone,
    // or a pause in typing).
    void takeTypedFrame();
    void timestampPopupVisibilityChanged(bool visibility);
    void perspectiveCorrVisibilityChanged(bool visibility);
    void videoWidgetClicked(float x, float y);
    // Stores a sample dated by the project's rule; false when nothing was
    // stored (the project cannot date the frame: the user is asked).
    bool sampleAdd(float x, float y, int plantId, int frame);
    void decorateOriginOfPlant();
    // Draws the last samples of the plant at or before the frame shown.
    void updateTrail();
    // The "Choose video..." button of a project opened without its video.
    void chooseMissingVideo();
    // Follows what an edit, undo or redo changed in the settings, plants
    // and the lens calibration.
    void projectChanged(const ChangeSet &changes);
    // "Lens calibration...": the dialog, for the project and video open.
    void openLensCalibration();

private:
    // The video did not open after the project did: another may be chosen.
    // Asks, with the reason the video did not open, whether to choose
    // another file. True for Yes.
    bool askForOtherVideo();
    void offerOtherVideo();
    // Reads the current plant's origin; false when the plant is gone.
    bool readOrigin();
    // Asks for a video and opens it, keeping its path in the project; true
    // when it opened.
    bool chooseVideo();
    // Gives the player the project's lens calibration.
    void readLens();
    // The "undistorted" box and "Lens calibration..." as the project, its
    // lens and its video allow.
    void updateLensControls();
    // Shows the missing-video bar when the player holds no video.
    void showMissingVideo(const QString &videoPath);
    // Says, once the video is indexed, when the project measures pictures
    // that players turn as the file stores them.
    void showOrientation(const VideoInfo &info);
    // Puts the groups of a bar's widgets into a bar that flows into a second
    // row on a narrow window, in the bar's place (any other widget of the
    // bar after them); the bar is deleted.
    void flowBar(QBoxLayout *bar, const QString &name, QList<QList<QWidget *>> groups);
    // Puts a pop-up's top-left corner at the bottom-left corner of its button.
    void placeBelow(QWidget *popup, QWidget *button);
    void startTracking(bool allPlants);
    // Lists the plants a run of several left early ("trackStops", beside the
    // video, its table "trackStopsTable" as high as its rows); a row shows
    // its frame and plant. A run of one of them (T) updates its row: gone
    // when it reached its end, otherwise where and why it stopped again.
    void showTrackStops();
    void updateTrackStop(const TrackingController::PlantRun &run);
    void fillTrackStops();
    // What to do at a plant's stop: click the tip there and press T, or,
    // where there is no picture to click on, step on to one that shows it.
    QString trackStopAdvice(const TrackingController::PlantRun &run) const;
    void trackProgress(int frame, int stored);
    void trackFinished(const QString &error);
    void lockEdits(bool locked);
    // The Track buttons: the one that started the run going reads Stop (its
    // key, T or Shift+T, still works), the other waits for it.
    void showTrackButtons();
    // Shows the plant's samples in the tab's own model.
    void showPlantSamples();
    // Opens the time stamp pop-up, saying why on the status bar.
    void askForTimeStamps(const QString &why);
    // Stores (or drops) a click that waited for the time stamps.
    void takePendingClick();
    ProjectStore *store() const;
    TrackingController *tracking() const;

    std::unique_ptr<Ui::SamplesTab> ui;
    ProjectSession *session = nullptr;
    TimestampPopup *timestampPopup = nullptr;     // child
    FrameDating *frameDating = nullptr;           // child
    PerspectiveCorr *perspectiveCorr = nullptr;   // child
    CalibrationDialog *lensCalibration = nullptr; // child
    QWidget *missingVideoBar = nullptr;           // child
    QLabel *missingVideoLabel = nullptr;          // child of the bar
    QLabel *orientationNote = nullptr;            // child
    std::unique_ptr<SamplesModel> samplesModel;
    std::unique_ptr<StoreTableModel> plantsModel;
    std::unique_ptr<StoreTableModel> zoomsModel;
    int currentPlant = -1;
    float originX = 0;
    float originY = 0;
    bool projectOpen = false;
    QString videoPath;
    // The frame box holds typed digits not yet asked for; they are asked
    // for when typing pauses this long.
    bool frameTyped = false;
    QTimer *frameTyping = nullptr; // child, single shot
    static constexpr int kTypingPauseMs = 700;
    bool trackingRun = false;                          // the tab started the run going on
    bool trackingAll = false;                          // of every plant with a start
    QFrame *trackStops = nullptr;                      // child: plants a run left early
    QTableWidget *trackStopsTable = nullptr;           // child of trackStops
    QList<TrackingController::PlantRun> stoppedPlants; // the rows of trackStopsTable

    // A click on a project without time stamps, stored once they are set.
    struct PendingClick
    {
        bool set = false;
        qint64 plant = -1;
        int frame = 0;
        float x = 0;
        float y = 0;
    } pendingClick;
};
