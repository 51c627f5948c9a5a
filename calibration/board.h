#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <optional>
#include <vector>

namespace calibration {

// A checkerboard: its inner corners (where four squares meet), columns x
// rows, and the side of a square in millimetres.
struct Board
{
    int columns = 0;
    int rows = 0;
    double squareMm = 0;

    // "9x6" and "9x6@25", as the calibration table stores it.
    QString sizeText() const;
    QString text() const;
    cv::Size patternSize() const { return {columns, rows}; }
    // The corners on the board's plane (z = 0), in millimetres, in the order
    // cv::findChessboardCorners lists them: row by row.
    std::vector<cv::Point3f> corners() const;
};

// Reads "COLSxROWS" (e.g. "9x6"); OpenCV needs at least 3 corners each way.
// Returns true when the text is not such a size, with the reason in *error.
bool parseBoardSize(const QString &text, int *columns, int *rows, QString *error);

// Finds the board's inner corners in a grey 8-bit picture: the search runs
// on a copy scaled to about 640 pixels wide with OpenCV's fast check (a
// picture without the board costs a few milliseconds), then every corner is
// refined with cv::cornerSubPix on the full picture. Returns the corners in
// picture pixels ((0, 0) the centre of the top-left pixel), row by row, or
// nothing when the whole board is not in the picture.
std::optional<std::vector<cv::Point2f>> findBoard(const cv::Mat &grey, const Board &board);

} // namespace calibration
