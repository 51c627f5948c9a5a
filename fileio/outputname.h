#pragma once

#include <QString>

namespace fileio {

// The name an output is first offered under: the project's base name with
// the output's extension (without its dot, e.g. "csv"), in the project's
// folder ("/data/demo.db" and "csv" give "/data/demo.csv"). Never the
// project file itself; empty when no project is open.
QString defaultOutputName(const QString &projectPath, const QString &extension);

} // namespace fileio
