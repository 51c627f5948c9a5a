#include "app/helvora.h"
#include "app/startup.h"
#include "store/projectdbhelper.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char *argv[])
{
    // The views draw with the fixed-function pipeline, which a core profile lacks.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);
    ProjectDBHelper::instance();
    installTranslators(app);

    int code = 0;
    {
        Helvora window;
        window.show();
        openProjectFromArguments(window, QCoreApplication::arguments());
        code = app.exec();
    }
    // The open project becomes one file again.
    ProjectDBHelper::instance()->close();
    return code;
}
