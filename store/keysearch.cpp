#include "store/keysearch.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>

double keyAsDouble(const QVariant &value)
{
    return value.toDouble();
}

namespace {

// Rounds halves away from zero, as std::lround does.
int roundedRow(double pos)
{
    return int(std::lround(pos));
}

bool sameKey(double v, double key)
{
    // Relative tolerance: a key of 0 only matches an exact 0.
    return std::fabs(v - key) <= std::min(std::fabs(key), std::fabs(v)) * 1e-12;
}

} // namespace

int findKeyRow(const QAbstractItemModel *model, double key, int column, int *nearestRow,
               const KeyReader &reader)
{
    const int n = model ? model->rowCount() : 0;
    if (n <= 0)
        return -1;

    const auto valueAt = [&](int row) {
        const double raw = model->data(model->index(row, column), Qt::EditRole).toDouble();
        return reader(QVariant(raw));
    };
    const auto clampRow = [n](double pos) { return std::clamp(roundedRow(pos), 0, n - 1); };

    double step = n * 0.25;
    double pos = n * 0.5;
    const int iterations = int(std::ceil(std::log2(double(n))) + 1);

    for (int i = 0; i < iterations; ++i) {
        const int row = clampRow(pos);
        const double v = valueAt(row);
        if (sameKey(v, key)) {
            if (nearestRow)
                *nearestRow = row;
            return row;
        }
        if (v > key)
            pos -= step;
        else
            pos += step;
        // The step never drops to or below half a row, so the last moves
        // still reach the neighbours of the current row.
        if (step > 1)
            step *= 0.5;
    }

    // With one or two rows the loop may never have looked at row 0.
    const int last = clampRow(pos);
    if (sameKey(valueAt(last), key)) {
        if (nearestRow)
            *nearestRow = last;
        return last;
    }
    if (nearestRow)
        *nearestRow = roundedRow(pos);
    return -1;
}
