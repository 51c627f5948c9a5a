#pragma once

#include <array>
#include <span>

// The tables of a project file. Each table's columns are declared here once,
// in file order: the enumerators are the column numbers that table models and
// views use, and the same lists make the "create table" statements and say
// what a file must hold to be opened (kProjectTables below).

struct ColumnDecl
{
    const char *name;
    const char *type;
};

// samples: one clicked position of a plant's shoot tip. x and y are video
// pixels relative to the plant's origin, y upwards; date is whole seconds
// since 1970-01-01 UTC; xc and yc are the corrected position (NULL until the
// perspective correction has run); tracked is 1 for a position the tip
// tracker found and 0 for one a person clicked. Files made before tracking
// have no tracked column: it is added when such a file is opened for
// editing, and readers that do not know it ignore it.
namespace SampleCol {
enum Column : int { Id, X, Y, Frame, Date, PlantId, Xc, Yc, Tracked, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{{{"id", "integer primary key"},
                                                         {"x", "real"},
                                                         {"y", "real"},
                                                         {"frame", "integer"},
                                                         {"date", "integer"},
                                                         {"plantid", "integer"},
                                                         {"xc", "real"},
                                                         {"yc", "real"},
                                                         {"tracked", "integer not null default 0"}}};
// The columns a file must have to be opened: those of the first layout.
inline constexpr std::span<const ColumnDecl> kRequired{kColumns.data(), Tracked};
} // namespace SampleCol

// plants: a name and the origin every sample of the plant is relative to.
namespace PlantCol {
enum Column : int { Id, Name, XOrigin, YOrigin, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{
    {{"id", "integer primary key"}, {"name", "text"}, {"xorigin", "real"}, {"yorigin", "real"}}};
} // namespace PlantCol

// cycles: the frame where one movement cycle of a plant begins.
namespace CycleCol {
enum Column : int { Id, PlantId, Frame, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{
    {{"id", "integer primary key"}, {"plantid", "integer"}, {"frame", "integer"}}};
} // namespace CycleCol

// settings: one value per key (see ProjectDBHelper).
namespace SettingCol {
enum Column : int { Id, Name, Value, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{
    {{"id", "integer primary key"}, {"name", "text"}, {"val", "text"}}};
} // namespace SettingCol

// zooms: from startframe on, the picture is `width` wide in real units, with
// the camera's height above the tip going from starth to endh.
namespace ZoomCol {
enum Column : int { Id, StartFrame, Width, StartHeight, EndHeight, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{{{"id", "integer primary key"},
                                                         {"startframe", "int"},
                                                         {"width", "real"},
                                                         {"starth", "real"},
                                                         {"endh", "real"}}};
} // namespace ZoomCol

// frametimes: one row per frame of a folder of photos, the frame number as
// key: the photo's file name and its capture time in milliseconds since
// 1970-01-01 UTC (NULL when the photo carries none). Projects on a video,
// and files written before photos could be opened, have no such table.
namespace FrameTimeCol {
enum Column : int { Frame, File, Time, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{
    {{"frame", "integer primary key"}, {"file", "text"}, {"time", "integer"}}};
} // namespace FrameTimeCol

// calibration: the lens of the camera, as a lens calibration measured it
// (OpenCV's pinhole model with radial and tangential distortion): the
// camera matrix fx, fy, cx, cy in pixels ((0, 0) the centre of the top-left
// pixel, y downwards), the distortion coefficients k1, k2, p1, p2, k3, the
// picture size it holds for, the RMS reprojection error in pixels, the
// number of views it was computed from, the board ("9x6@25": inner corners,
// columns x rows, and the square size in mm) and when it was made (seconds
// since 1970-01-01 UTC). At most one row; projects without a calibration
// have no such table or an empty one, and positions are taken as seen
// through an ideal lens.
namespace CalibrationCol {
enum Column : int { Id, Fx, Fy, Cx, Cy, K1, K2, P1, P2, K3, Width, Height, Rms, Views, Board, Made, Count };
inline constexpr std::array<ColumnDecl, Count> kColumns{{{"id", "integer primary key"},
                                                         {"fx", "real"},
                                                         {"fy", "real"},
                                                         {"cx", "real"},
                                                         {"cy", "real"},
                                                         {"k1", "real"},
                                                         {"k2", "real"},
                                                         {"p1", "real"},
                                                         {"p2", "real"},
                                                         {"k3", "real"},
                                                         {"width", "integer"},
                                                         {"height", "integer"},
                                                         {"rms", "real"},
                                                         {"views", "integer"},
                                                         {"board", "text"},
                                                         {"made", "integer"}}};
} // namespace CalibrationCol

// Every table a project file must have, with the columns each must have. A
// file may hold more tables and columns than these (later versions of the
// format add them); they are left alone.
struct TableDecl
{
    const char *name;
    std::span<const ColumnDecl> columns;
};

inline constexpr std::array<TableDecl, 5> kProjectTables{{{"samples", SampleCol::kRequired},
                                                          {"plants", PlantCol::kColumns},
                                                          {"cycles", CycleCol::kColumns},
                                                          {"settings", SettingCol::kColumns},
                                                          {"zooms", ZoomCol::kColumns}}};

// Tables a project file may lack; when present they must have these columns.
inline constexpr std::array<TableDecl, 2> kOptionalTables{
    {{"frametimes", FrameTimeCol::kColumns}, {"calibration", CalibrationCol::kColumns}}};
