#include "fileio/outputname.h"

#include <QDir>
#include <QFileInfo>

namespace fileio {

QString defaultOutputName(const QString &projectPath, const QString &extension)
{
    if (projectPath.isEmpty())
        return {};
    const QFileInfo project(projectPath);
    QString base = project.completeBaseName();
    if (base.isEmpty())
        base = project.fileName();
    // A project named after its output's type ("data.csv") still gets a
    // name of its own.
    QString name = base + QLatin1Char('.') + extension;
    if (name == project.fileName())
        name = base + QStringLiteral("-out.") + extension;
    return QDir::toNativeSeparators(QDir(project.absolutePath()).filePath(name));
}

} // namespace fileio
