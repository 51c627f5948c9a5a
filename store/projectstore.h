#pragma once

#include "store/lenscalibration.h"
#include "store/rowchanges.h"

#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The one place where edits of a project are written. Every method runs one
// user action as one transaction that is committed before it returns, so the
// edit is in the file at once; on failure nothing of that action is applied,
// everything done before stays, the method returns true and failed() carries
// the driver's message. Each successful action becomes one step of the undo
// history, which belongs to the open project: clearHistory() when another
// opens.
//
// Lives on the window's thread; work done in other threads hands its results
// here. After every write (an action, an undo or a redo) changed() tells the
// models which rows changed and how.
class ProjectStore : public QObject
{
    Q_OBJECT

public:
    // Works on the named connection (Qt's default one unless told otherwise).
    explicit ProjectStore(QObject *parent = nullptr,
                          const QString &connection = QLatin1String(QSqlDatabase::defaultConnection));

    QSqlDatabase database() const;
    // The message of the last failure.
    QString errorString() const { return m_error; }

    // Samples. addSample stores a sample of the plant on the frame, or moves
    // the one already there (which then counts as found by `source`).
    enum class SampleSource { Clicked, Tracked };
    bool addSample(qint64 plantId, int frame, double x, double y, qint64 date, qint64 *id = nullptr,
                   SampleSource source = SampleSource::Clicked);
    // Several samples as one action, in one transaction (a tracking run's
    // positions of every plant on one frame); *ids gets their ids in order.
    struct NewSample
    {
        qint64 plantId = 0;
        int frame = 0;
        double x = 0;
        double y = 0;
        qint64 date = 0;
        SampleSource source = SampleSource::Clicked;
    };
    bool addSamples(const QString &text, const QList<NewSample> &samples, QList<qint64> *ids = nullptr);
    bool setSampleValue(qint64 id, int column, const QVariant &value);
    bool removeSamples(const QList<qint64> &ids);
    // One bulk step: sets `columns` of each listed sample to the values given
    // row after row (values.size() == ids.size() * columns.size()).
    bool updateSamples(const QString &text, const QList<int> &columns, const QList<qint64> &ids,
                       const QList<QVariant> &values);
    // Empties the corrected positions of every sample.
    bool clearCorrections();

    // Plants. moveOrigin shifts the plant's samples so that they keep their
    // place on the picture, in the same step.
    bool addPlant(const QString &name, qint64 *id = nullptr);
    bool setPlantValue(qint64 id, int column, const QVariant &value);
    bool moveOrigin(qint64 plantId, double x, double y);
    // Removes the plants with their samples and cycles.
    bool removePlants(const QList<qint64> &ids);

    bool addCycle(qint64 plantId, int frame, qint64 *id = nullptr);
    bool setCycleValue(qint64 id, int column, const QVariant &value);
    bool removeCycles(const QList<qint64> &ids);
    // Several cycles of one plant as one action, in one transaction: one
    // beginning at each listed frame, leaving out a frame where the plant
    // has a cycle already. With `replace` the plant's stored cycles are
    // removed in the same action, so the listed frames become its cycles
    // (an empty list removes them all). *ids gets the new cycles' ids in
    // the order of the frames added.
    bool addCycles(qint64 plantId, const QList<int> &frames, bool replace, QList<qint64> *ids = nullptr);

    bool addZoom(int startFrame, double width, double startHeight, double endHeight, qint64 *id = nullptr);
    bool setZoomValue(qint64 id, int column, const QVariant &value);
    bool removeZooms(const QList<qint64> &ids);

    // Project settings that belong to the measurement (time stamps, camera
    // height): one undoable step for all the given name-value pairs.
    bool setSettings(const QString &text, const QList<QPair<QString, QString>> &values);

    // The frame times of a folder of photos (frametimes in projectschema.h):
    // replaces every stored row by one per file, frame n getting files[n]
    // and times[n] (milliseconds since 1970 UTC, or a null QVariant), as one
    // step. Makes the table in a project that has none.
    bool setFrameTimes(const QString &text, const QStringList &files, const QList<QVariant> &times);
    // Moves every stored capture time by `ms` milliseconds, as one step
    // (a camera clock that was set wrong).
    bool shiftFrameTimes(qint64 ms);

    // The lens calibration (calibration in projectschema.h): replaces the
    // stored one by `calibration` (the one row, id 1), making the table in a
    // project that has none; clearCalibration removes it. The corrected
    // positions measured through the lens change with it: the listed samples
    // get xc and yc from `corrected` (two values per sample, in order) in the
    // same step, so that one undo takes back both.
    bool setCalibration(const LensCalibration &calibration, const QList<qint64> &sampleIds = {},
                        const QList<QVariant> &corrected = {});
    bool clearCalibration(const QList<qint64> &sampleIds = {}, const QList<QVariant> &corrected = {});

    // A cell of any table, for the table views' editors.
    bool setValue(Table table, qint64 id, int column, const QVariant &value);

    // Actions between beginGroup and endGroup make one step named `text`.
    void beginGroup(const QString &text);
    // A non-empty text renames the step, for a name known only at the end
    // (how many samples a run stored).
    void endGroup(const QString &text = QString());

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < int(m_steps.size()); }
    // What the next undo or redo does, e.g. "add sample at frame 120".
    QString undoText() const;
    QString redoText() const;
    // A step whose undo fails (its rows were changed behind the store's
    // back) is reported and dropped, together with every later step that
    // touches the same rows; the older steps stay reachable.
    bool undo();
    bool redo();
    void clearHistory();

    // Removing more samples than this at once compacts the file afterwards.
    static constexpr int CompactAbove = 1000;

Q_SIGNALS:
    void changed(const ChangeSet &changes);
    void historyChanged();
    // An action, undo or redo failed; `message` names it and gives the reason.
    void failed(const QString &message);

private:
    using Builder = std::function<bool(QSqlDatabase &, ChangeSet &, QString *)>;
    // Runs build (which reads the rows as they are and says what changes)
    // and writes the changes, in one transaction.
    bool perform(const QString &text, const Builder &build);
    bool fail(const QString &what, const QString &reason);
    void record(const QString &text, const ChangeSet &changes);
    bool replay(const ChangeSet &changes, const QString &what);
    // An undo failed: its step is dropped with every later step on its rows.
    void dropFailedStep();
    bool replaceCalibration(const QString &text, const std::optional<LensCalibration> &calibration,
                            const QList<qint64> &sampleIds, const QList<QVariant> &corrected);

    QString m_connection;
    QString m_error;
    struct Step
    {
        QString text;
        ChangeSet changes;
    };
    std::vector<Step> m_steps;
    int m_done = 0;
    int m_groupDepth = 0;
    QString m_groupText;
    bool m_groupStarted = false;
};
