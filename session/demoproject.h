#pragma once

#include <QString>

// The demo project, a small fully worked project for a first look at the
// program: a synthetic time-lapse of a shoot tip that circles along three
// known ellipses, and a project with the plant, one sample per frame, the
// cycles, time stamps and a perspective correction. `helvora-cli demo` and the
// window's start page both write it here.
namespace demoproject {

inline constexpr char kProjectName[] = "demo.db";
inline constexpr char kVideoName[] = "demo.avi";

// What write() made.
struct Written
{
    QString projectPath; // DIR/demo.db as DIR was given
    int frames = 0;
    int plants = 0;
    int cycles = 0;
};

// Writes DIR/demo.db and DIR/demo.avi, creating DIR when missing. An earlier
// demo in DIR is replaced; a folder holding other files is refused. The
// project is built beside its name and put in place only when complete.
// Returns an empty string on success, otherwise the one line that says why
// (in English, naming the file or folder). It uses the project connection
// (ProjectDBHelper), so no project may be open meanwhile; it may run on any
// thread.
QString write(const QString &dirPath, Written *written = nullptr);

} // namespace demoproject
