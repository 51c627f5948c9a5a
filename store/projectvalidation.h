#pragma once

#include <QSqlDatabase>
#include <QString>

// Checks that the project file on db can be read as this program reads it:
// every table and column of projectschema.h's kProjectTables is there (more
// are fine), and the cells the program reads as numbers hold them. Frames of
// samples and cycles are whole numbers from 0 to 2^31 - 1; a sample's x, y and
// date are numbers, the date within the years 1 to 9999; its corrected
// position xc, yc is a number or empty (not corrected yet); a plant's origin
// xorigin, yorigin is a number.
// Numbers are finite: an infinity is refused like text. The tables of
// kOptionalTables may be absent (frametimes, calibration); when present they
// need their columns, whole frame numbers and capture times that are numbers
// or empty, and a calibration of numbers (fx and fy above 0, a picture size
// and a number of views that are whole numbers above 0, the date it was made)
// in one row at most.
// Reads only, with
// one statement per table, so that large projects are checked at once.
//
// Returns true when the file is refused, with the first fault in error, e.g.
//   Table "zooms" is missing
//   Table "samples" has no column "xc"
//   Table "samples", row 12, column "frame": not a whole number
// where the row is the one with the lowest id among the faulty ones.
bool validateProject(const QSqlDatabase &db, QString *error);

// Checks that the tables of the project (kProjectTables, kOptionalTables)
// that the file has are plain tables: a view or a virtual table in a table's
// place is refused (a recursive view would be read forever), with the name
// in *error, e.g. "samples" is a view, not a table. Reads the schema only.
bool checkPlainTables(const QSqlDatabase &db, QString *error);

// True when a date (seconds since 1970 UTC) lies within the years 1 to 9999,
// as every date a project stores must.
bool isStorableDate(qint64 secs);
