// Sorted key search over an item model: cost per lookup as the model grows.
// The plots search twice per repaint, so this must stay logarithmic.

#include "store/keysearch.h"
#include "timing.h"

#include <QAbstractTableModel>
#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

// A model of n rows in which every cell reads 3 × row in the edit role, so any column holds the
// sorted keys 0, 3, 6, …; it stores nothing, even at ten million rows.
class FrameModel : public QAbstractTableModel
{
public:
    explicit FrameModel(int n) : n(n) {}
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : n; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // Counts every data() call. main reads the count right after the hit loop to report cells
        // read per lookup.
        ++reads;
        return role == Qt::EditRole ? QVariant(3 * i.row()) : QVariant();
    }
    int n;
    mutable long long reads = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%10s %14s %14s %12s\n", "rows", "hit ns/lookup", "miss ns/lookup", "cells/lookup");
    for (int n : {10, 1000, 100000, 10000000}) {
        FrameModel model(n);
        const int lookups = 200000;
        // Volatile, so the summed lookup results are kept and the loops are not optimised away.
        volatile int sink = 0;
        const double hit = bench::timeIt([&] {
            for (int i = 0; i < lookups; ++i)
                sink = sink + findKeyRow(&model, 3.0 * ((i * 7919LL) % n), 3);
        });
        const long long hitReads = model.reads;
        int nearest = 0;
        const double miss = bench::timeIt([&] {
            for (int i = 0; i < lookups; ++i)
                sink = sink + findKeyRow(&model, 3.0 * ((i * 7919LL) % n) + 1, 3, &nearest);
        });
        std::printf("%10d %14.1f %14.1f %12.1f\n", n, hit / lookups * 1e9, miss / lookups * 1e9,
                    double(hitReads) / lookups);
    }
    return 0;
}
