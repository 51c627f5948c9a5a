#include "app/newprojectwizard.h"

#include "session/newprojectfile.h"
#include "store/projectdbhelper.h"
#include "ui/busywork.h"
#include "ui/datetimetyping.h"
#include "ui/prompt.h"
#include "video/videosource.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

NewProjectWizard::NewProjectWizard(QWidget *parent)
    : QWizard(parent),
      opener([](const QString &dbPath) { return ProjectDBHelper::instance()->open(dbPath, false); })
{
    setWindowTitle(tr("New project"));
    addPage(new SelectVideoPage(this));
    addPage(new SelectDbPage(this));
}

void NewProjectWizard::setOpener(Opener newOpener)
{
    opener = std::move(newOpener);
}

bool NewProjectWizard::validateCurrentPage()
{
    if (!QWizard::validateCurrentPage())
        return false;
    // Finish makes the project; Next only moves on.
    return nextId() != -1 || !createProject();
}

bool NewProjectWizard::createProject()
{
    const QString video = field(QStringLiteral("video")).toString();
    const QString dbPath = field(QStringLiteral("db")).toString();
    // Making the project closes the one open now; after a failure it is
    // opened again.
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString previous = db->isProjectOpen() ? db->databasePath() : QString();
    const auto reopenPrevious = [&] {
        if (!previous.isEmpty() && QFileInfo::exists(previous))
            opener(previous);
    };

    NewProjectFile file(dbPath, video, field(QStringLiteral("firstFrame")).toDateTime(),
                        field(QStringLiteral("frameStep")).toTime());
    QString error;
    bool failed = false;
    {
        // Closing the open project compacts its file first.
        std::unique_ptr<BusyWork> busy;
        if (!previous.isEmpty())
            busy = std::make_unique<BusyWork>(this, tr("Closing the project..."), 0,
                                              BusyWork::Stop::NotPossible);
        failed = file.write(&error);
    }
    if (failed) {
        Prompt::critical(this, tr("Error"),
                         tr("The project %1 could not be created: %2.").arg(shown(dbPath), error));
        reopenPrevious();
        return true;
    }
    if (opener(dbPath)) {
        QString message = tr("The new project %1 could not be opened and was not kept.").arg(shown(dbPath));
        if (file.rollback(&error))
            message += QLatin1Char(' ') + tr("Putting the previous file back failed: %1.").arg(error);
        Prompt::critical(this, tr("Error"), message);
        reopenPrevious();
        return true;
    }
    if (file.keep(&error))
        Prompt::critical(this, tr("Error"), tr("The new project is open, but %1.").arg(error));
    return false;
}

FilePathPage::FilePathPage(const QString &title, const QString &fieldName, QWidget *parent)
    : QWizardPage(parent), pathField(new QLineEdit(tr("(no file)"), this)),
      selectButton(new QPushButton(tr("Choose a file..."), this))
{
    setTitle(title);
    pathField->setObjectName(QStringLiteral("pathField"));
    pathField->setEnabled(false);
    selectButton->setObjectName(QStringLiteral("selectButton"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathField);
    layout->addWidget(selectButton);
    registerField(fieldName, pathField);
}

SelectVideoPage::SelectVideoPage(QWidget *parent)
    : FilePathPage(tr("Select a video file"), QStringLiteral("video*"), parent),
      folderButton(new QPushButton(tr("Select a folder of photos"), this))
{
    folderButton->setObjectName(QStringLiteral("selectFolderButton"));
    layout()->addWidget(folderButton);
    connect(selectButton, &QPushButton::released, this, &SelectVideoPage::selectFile);
    connect(folderButton, &QPushButton::released, this, &SelectVideoPage::selectFolder);
}

void SelectVideoPage::selectFile()
{
    // A photo stands for its folder.
    take(frameSourcePath(
        Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."), Prompt::videoFilter())));
}

void SelectVideoPage::selectFolder()
{
    take(Prompt::existingDirectory(this, tr("Select a folder of photos"), QStringLiteral(".")));
}

void SelectVideoPage::take(const QString &path)
{
    if (path.isEmpty()) {
        Prompt::critical(this, tr("Error"), tr("No file selected or it could not be read"));
        return;
    }
    // The video is opened now, as far as its header and first frame, so
    // that what is not a readable video or folder of photos is refused
    // before the project is made; the project indexes the rest when it
    // opens.
    const std::unique_ptr<FrameSource> source = makeFrameSource(path);
    FrameSource::OpenResult result = source->openHeader(path);
    if (result == FrameSource::OpenResult::Ok)
        result = source->decodeFirst();
    if (result != FrameSource::OpenResult::Ok) {
        // A folder's reason names the photo at fault.
        const QString why = QFileInfo(path).isDir() ? source->errorString() : VideoSource::describe(result);
        Prompt::critical(this, tr("Error"), tr("%1 cannot be used as the video: %2.").arg(shown(path), why));
        return;
    }
    pathField->setText(path);
}

SelectDbPage::SelectDbPage(QWidget *parent)
    : FilePathPage(
          tr("Choose the project file (.db) to create: it holds the project's samples, cycles and settings."),
          QStringLiteral("db*"), parent)
{
    connect(selectButton, &QPushButton::released, this, &SelectDbPage::selectFile);

    // Every sample is dated from its frame: the project knows how from the
    // start (a folder of photos whose every photo carries a capture time is
    // dated by those instead).
    auto *first = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), this);
    first->setObjectName(QStringLiteral("firstFrame"));
    first->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    first->setCalendarPopup(true);
    auto *step = new QTimeEdit(QTime(0, 1, 0), this);
    step->setObjectName(QStringLiteral("frameStep"));
    step->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // What is typed over a selected field is taken as typed.
    DateTimeTyping::install(first);
    DateTimeTyping::install(step);
    auto *note =
        new QLabel(tr("Samples are dated from their frames: the first frame's date and time plus the "
                      "frame number times the time between frames. On a folder of photos that all "
                      "carry a capture time, each frame takes its photo's time instead."),
                   this);
    note->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(tr("First frame's date and time"), first);
    form->addRow(tr("Time between frames"), step);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addLayout(form);
    box->addWidget(note);
    registerField(QStringLiteral("firstFrame"), first, "dateTime");
    registerField(QStringLiteral("frameStep"), step, "time");
}

void SelectDbPage::selectFile()
{
    QString path =
        Prompt::saveFileName(this, tr("Select a file"), QStringLiteral("."), tr("Project file (*.db)"));
    bool ok = false;
    if (!path.isEmpty()) {
        // The save dialog asked about replacing the name it returned, and only
        // that one: a name that appending ".db" leads to an existing file is
        // refused, so no file is removed without the user's consent.
        bool confirmed = true;
        if (!path.endsWith(QLatin1String(".db"))) {
            path += QLatin1String(".db");
            confirmed = !QFileInfo::exists(path);
        }
        // Nothing is written at the chosen name here: Finish makes the project
        // beside it and only then moves it over a file that is there. Only
        // the folder is tried now.
        const QFileInfo info(path);
        QString error;
        ok = confirmed && (!info.exists() || info.isFile()) && !NewProjectFile::checkFolder(path, &error);
    }
    if (ok) {
        pathField->setText(path);
        return;
    }
    Prompt::critical(this, tr("Error"), tr("File not selected or it could not be written"));
}
