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

// The sides of a square a board can have, in millimetres.
inline constexpr double kMinSquareMm = 0.001;
inline constexpr double kMaxSquareMm = 10000;

// Reads "COLSxROWS" (e.g. "9x6"); OpenCV needs at least 3 corners each way.
// Returns true when the text is not such a size, with the reason in *error.
bool parseBoardSize(const QString &text, int *columns, int *rows, QString *error);

// What a search over the pictures of one source learns from picture to
// picture: the search width at which the board was last found (tried first on
// the next picture), and in how many pictures OpenCV's quick check saw a
// checkerboard of the given size without the whole board being found (a
// board of another size, or one partly outside the picture).
struct BoardSearch
{
    int width = 0;       // the search copy's width where the board was last found; 0: none yet
    int patternOnly = 0; // pictures with a checkerboard seen but not found
};

// The widths of the copies a picture `pictureWidth` wide is searched in,
// smallest first: about 640 pixels wide, then about 960 (a board farther off);
// a picture not much wider than a copy is searched as it is.
std::vector<int> searchWidths(int pictureWidth);

// Finds the board's inner corners in a grey 8-bit picture: the search runs
// on copies of the widths searchWidths() gives, the smallest (or the one at
// which `search` last found the board) first, each with OpenCV's quick check
// first (a picture without the board costs a few milliseconds); a copy on
// which the check sees a checkerboard but the search does not find the
// board ends the search (a larger copy finds no more). Then every
// corner is refined with cv::cornerSubPix on the full picture. Returns the
// corners in picture pixels ((0, 0) the centre of the top-left pixel), row
// by row, or nothing when the whole board is not in the picture. `search`,
// when given, carries what was learnt from one picture to the next.
std::optional<std::vector<cv::Point2f>> findBoard(const cv::Mat &grey, const Board &board,
                                                  BoardSearch *search = nullptr);

} // namespace calibration
