// helvora-cli new PROJECT SOURCE: a project on a video or a folder of photos,
// made as the window's File > New project makes it.
#include "cli/clicommand.h"
#include "fileio/filecheck.h"
#include "session/newprojectfile.h"
#include "session/timestamps.h"
#include "store/projectdbhelper.h"
#include "store/projectfiles.h"
#include "video/imagesequence.h"
#include "video/videosource.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The project's one line: its file, frames, source and dating rule.
QString describe(const QString &project, int frames, const QString &source,
                 const timestamps::FrameDates &dates)
{
    // With a project "run.db" of 240 frames on "/data/day1", the head reads "run.db: 240 frames of
    // /data/day1, " and the dating rule is appended after it.
    const QString head = QStringLiteral("%1: %2 frames of %3, ").arg(project).arg(frames).arg(source);
    if (dates.rule == timestamps::DateRule::CaptureTimes)
        return head + QStringLiteral("dated by the photos' capture times");
    // The step is stored in seconds and turned into a time of day before formatting: a step of 90
    // seconds becomes 00:01:30, then written with StepFormat.
    return head + QStringLiteral("dated from %1 every %2")
                      .arg(timestamps::dateText(dates.firstSecs),
                           QTime(0, 0).addSecs(int(dates.stepSecs)).toString(timestamps::StepFormat));
}

// Checks every argument and the source before anything is written, then writes the new file,
// stores the photos' capture times, reads the dates back and only then keeps the file; any failure
// after the write goes through undo.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"),
                                 QStringLiteral("The project file to make (.db)."));
    parser.addPositionalArgument(QStringLiteral("SOURCE"),
                                 QStringLiteral("The video, or the folder of photos (or any photo in it)."));
    const QCommandLineOption startOpt(QStringLiteral("start"),
                                      QStringLiteral("The first frame's local date and time."),
                                      QStringLiteral("YYYY-MM-DD HH:MM:SS"));
    const QCommandLineOption stepOpt(QStringLiteral("step"), QStringLiteral("The time between two frames."),
                                     QStringLiteral("HH:MM:SS"));
    const QCommandLineOption replaceOpt(
        QStringLiteral("replace"),
        QStringLiteral("Replace an existing PROJECT, once the new project is complete."));
    parser.addOptions({startOpt, stepOpt, replaceOpt});
    const int done = cli::parse(
        parser, QStringLiteral("new"),
        QStringLiteral("Makes a project on a video or a folder of photos as File > New project does: the "
                       "same checks of the source, the pictures measured as players show them, the frames "
                       "dated by --start and --step, or, on photos that all carry a capture time, by "
                       "those (stored in the project). Prints the project, its frames and its dating "
                       "rule."),
        args);
    // A value of zero or more means cli::parse has already finished the command, such as after
    // help or a bad option, and that value is the exit code.
    if (done >= 0)
        return done;
    const QStringList pos = parser.positionalArguments();
    // Exactly two positionals are taken: one or three, for example, are refused.
    if (pos.size() != 2)
        return cli::fail(QStringLiteral("new takes PROJECT SOURCE"));
    const QString target = pos[0];
    QDateTime start;
    QTime step;
    // Both options are optional at this point; whether they are needed is decided only once the
    // source shows whether its photos carry capture times.
    if (parser.isSet(startOpt)) {
        start = timestamps::parseFirstFrame(parser.value(startOpt));
        if (!start.isValid())
            return cli::fail(QStringLiteral("--start is not a date and time YYYY-MM-DD HH:MM:SS: %1")
                                 .arg(parser.value(startOpt)));
    }
    if (parser.isSet(stepOpt)) {
        step = timestamps::parseStep(parser.value(stepOpt));
        if (!step.isValid())
            return cli::fail(QStringLiteral("--step is not a time HH:MM:SS: %1").arg(parser.value(stepOpt)));
        // "00:00:00" parses as a valid time, so a zero step has to be refused separately.
        if (timestamps::stepSeconds(step) <= 0)
            return cli::fail(QStringLiteral("--step must be longer than 00:00:00"));
    }

    // The source as the wizard takes it: a photo stands for its folder.
    const QString source = QFileInfo(frameSourcePath(pos[1])).absoluteFilePath();
    const QFileInfo targetInfo(target);
    QString error;
    // An existing PROJECT is refused without --replace before the source is opened at all.
    if (targetInfo.exists() && !parser.isSet(replaceOpt))
        return cli::fail(QStringLiteral("%1 exists: give --replace to replace it").arg(target));
    if (fileio::checkOutputPath(target, {source}, &error, true))
        return cli::fail(error);
    // Even with --replace, a directory or any other non-file at PROJECT is refused.
    if (targetInfo.exists() && !targetInfo.isFile())
        return cli::fail(QStringLiteral("%1 is not a regular file").arg(target));

    // Silences libav's own logging, so only this command's messages reach the terminal.
    av_log_set_level(AV_LOG_QUIET);
    const std::unique_ptr<FrameSource> frames = openFrameSource(source, &error, Orientation::Shown);
    if (!frames)
        return cli::fail(QStringLiteral("%1 cannot be used as the video: %2").arg(source, error));
    const int frameCount = frames->frameCount();
    const bool folder = QFileInfo(source).isDir();
    QStringList files;
    QList<QDateTime> times;
    // Only a sequence of images carries per-photo files and capture times; for a video both lists
    // stay empty.
    if (const auto *photos = dynamic_cast<const ImageSequence *>(frames.get())) {
        for (const ImageHeader &h : photos->headers()) {
            files.append(h.file);
            times.append(h.captured);
        }
    }
    // The frames count as dated only for a folder with at least one photo whose capture times are
    // all usable: a folder of 30 photos where one lacks a usable time is not dated, and neither is
    // a video.
    bool timed = folder && !times.isEmpty();
    for (const QDateTime &t : times)
        timed = timed && timestamps::usableCaptureTime(t);
    // Without capture times, both --start and --step must have been given and parsed.
    if (!timed && (!start.isValid() || !step.isValid()))
        return cli::fail(QStringLiteral("the frames have no dates: give --start and --step"));

    // One writer at a time: a project open in the window is not replaced.
    // The check lets go of the lock at once; the new project is then opened
    // for editing, which takes it again.
    if (QFileInfo::exists(target)) {
        const projectfiles::ProjectLock held(target);
        // A lock held by another program stops the command with that program's name, process id
        // and host.
        if (held.result() == projectfiles::ProjectLock::Result::Held) {
            const auto holder = held.holder();
            return cli::fail(
                QStringLiteral("%1: the project is open in another program (%2, process %3 on %4)")
                    .arg(target, holder.program)
                    .arg(holder.pid)
                    .arg(holder.host));
        }
    }

    // When the photos carry capture times, start and step may be invalid QDateTime and QTime
    // values here.
    NewProjectFile file(target, source, start, step);
    if (file.write(&error))
        return cli::fail(QStringLiteral("%1: %2").arg(target, error));
    // The new file is in place, the old one aside until the project is
    // complete: capture times stored and the project read back as a
    // project.
    const auto undo = [&](const QString &reason) {
        cli::session().close();
        QString rollbackError;
        if (file.rollback(&rollbackError))
            return cli::fail(QStringLiteral("%1: %2; %3").arg(target, reason, rollbackError));
        return cli::fail(QStringLiteral("%1: %2").arg(target, reason));
    };
    // Opening the new file for editing also checks that it reads back as a project.
    if (cli::session().open(target, ProjectSession::Use::Edit))
        return undo(cli::session().errorString());
    // Only a folder has photos whose files and capture times are stored; a video skips this step.
    if (folder) {
        timestamps::PhotoCheck check;
        if (timestamps::takeFolderPhotos(*cli::session().store(), files, times, &check, &error))
            return undo(error);
    }
    timestamps::FrameDates dates;
    // The dates are read from the stored project, not from the options, so what is printed is what
    // the project holds.
    if (timestamps::readFrameDates(cli::session().database(), &dates, &error))
        return undo(error);
    // A project that ends up neither dated by capture times nor holding a step is undone instead
    // of kept.
    if (dates.rule != timestamps::DateRule::CaptureTimes && !dates.haveStep)
        return undo(QStringLiteral("the frames have no dates: give --start and --step"));
    // The session is closed before keep, so the file is not held open while the old project is set
    // aside.
    cli::session().close();
    // By now the new project is complete, so a failure to keep is only a note and the command
    // still returns 0.
    if (file.keep(&error))
        cli::note(error);
    cli::out(describe(target, frameCount, source, dates));
    return 0;
}

CliRegistration reg({QStringLiteral("new"),
                     QStringLiteral("make a project on a video or a folder of photos, as File > New project"),
                     run});

} // namespace
