// The "dump frame" button of the Cycles tab: trajectory pictures of the
// selected cycles, as one SVG file, a numbered SVG series or a video.

#include "cycles/cyclestab.h"
#include "ui_cyclestab.h"

#include "plot/framedump.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "ui/busywork.h"
#include "ui/prompt.h"

#include <QItemSelectionModel>
#include <QPaintDevice>

#include <algorithm>

void CyclesTab::dumpFrame()
{
    ProjectDBHelper *project = ProjectDBHelper::instance();
    const QString lastPathKey = QStringLiteral("lastPath");
    QString rememberedPath = project->getSetting(lastPathKey);

    QList<int> rows;
    if (cyclesModel && ui->cyclesTable->selectionModel()) {
        for (const QModelIndex &index : ui->cyclesTable->selectionModel()->selectedRows(0))
            rows.append(index.row());
    }
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    XYPlot *plot = ui->xyPlot;
    const auto render = [plot](QPaintDevice *device) { plot->renderTo(device); };
    // Never written over: the project and its video.
    QStringList inputs{project->databasePath()};
    if (const QString video = project->getSetting(QStringLiteral("videoPath")); !video.isEmpty())
        inputs.append(video);

    if (rows.size() == 1) {
        // One cycle: the plot as it is shown now, whatever "Export as video" says.
        rememberedPath = FrameDumpPaths::singlePicture(rememberedPath, rows.first());
        QString name =
            Prompt::saveFileName(this, tr("Select file name"), rememberedPath, tr("Vector image (*.svg)"));
        if (!name.isEmpty()) {
            name = FrameDumpPaths::withExtension(name, QStringLiteral(".svg"));
            QString error;
            if (FrameDump::writeSvg(name, FrameDump::defaultPictureSize, render, &error, inputs))
                Prompt::critical(this, tr("Export error"), error);
        }
        if (project->setSetting(lastPathKey, rememberedPath))
            Prompt::critical(this, tr("Database error"), project->lastError());
        return;
    }

    const bool video = exportAsVideo;
    rememberedPath =
        video ? FrameDumpPaths::video(rememberedPath) : FrameDumpPaths::pictureFolder(rememberedPath);
    QString chosen =
        video ? Prompt::saveFileName(this, tr("Select file name"), rememberedPath, tr("H264 Video (*.avi)"))
              : Prompt::existingDirectory(this, tr("Select directory to save files"), rememberedPath);
    if (video && !chosen.isEmpty())
        chosen = FrameDumpPaths::withExtension(chosen, QStringLiteral(".avi"));
    if (!chosen.isEmpty()) {
        rememberedPath = chosen;
        // Every picture of the size helvora-cli writes, whatever the size of
        // the plot on the screen.
        FrameDump dump(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, chosen,
                       FrameDump::defaultPictureSize);
        dump.inputs = inputs;
        if (dump.open()) {
            Prompt::critical(this, tr("Export error"), dump.errorString());
        } else {
            dump.showCycle = [this](int row) {
                ui->cyclesTable->selectRow(row);
                cyclesSelectionChanged(cyclesModel->index(row, CycleCol::PlantId));
                repaint();
            };
            dump.render = render;

            repaint();
            setEnabled(false);
            FrameDump::Result result = FrameDump::Result::Completed;
            {
                // The project stays open and unchanged until the last picture:
                // every window waits behind the progress.
                BusyWork busy(this, video ? tr("Saving frames...") : tr("Saving images..."),
                              rows.last() - rows.first() + 1, BusyWork::Stop::Allowed);
                dump.progress = [this, &busy](const QString &message) {
                    busy.setLabel(message);
                    emit statusMessage(message);
                };
                // The progress's Stop acts here, between two pictures.
                dump.afterPicture = [&busy, &dump] { busy.setValue(dump.picturesWritten()); };
                dump.cancelRequested = [&busy] { return busy.stopRequested(); };
                result = dump.run(rows.first(), rows.last());
                dump.progress = {};
                dump.afterPicture = {};
                dump.cancelRequested = {};
            }
            setEnabled(true);
            if (result == FrameDump::Result::Failed)
                Prompt::critical(this, tr("Export error"), dump.errorString());
        }
    }
    if (project->setSetting(lastPathKey, rememberedPath))
        Prompt::critical(this, tr("Database error"), project->lastError());
}
