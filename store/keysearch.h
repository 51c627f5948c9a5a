#pragma once

#include <QVariant>

#include <functional>

class QAbstractItemModel;

// Turns a cell value into the number a sorted column is ordered by.
using KeyReader = std::function<double(const QVariant &)>;

// The reader every table uses: the cell read as a real number.
double keyAsDouble(const QVariant &value);

// Bisection over a column kept in ascending order (by reader's numbers).
// Returns the row holding key (equal within a relative 1e-12), or -1.
//
// nearestRow, when given, receives the matching row on success and the final
// bisection position on failure: a row next to where the key belongs, which
// may be -1 or past the last row, so callers clamp it before use. It is
// left untouched for an empty model.
//
// Reads at most ceil(log2 n) + 2 cells and never a cell outside the model.
int findKeyRow(const QAbstractItemModel *model, double key, int column, int *nearestRow = nullptr,
               const KeyReader &reader = keyAsDouble);
