#pragma once

#include <QString>
#include <QVector>

struct PlantSummary
{
    int id = 0;
    QString name;
    int samples = 0;
    int cycles = 0;
};

// Every plant of the open project with its numbers of samples and cycles, by id.
QVector<PlantSummary> readPlants();

// Finds the plant that idOrName names in the open project: the plant with that
// id when idOrName is a whole number and such a plant exists, otherwise the one
// plant with exactly that name. Returns true when it failed, with the reason
// in `error` (no such plant, a name shared by several plants, an unreadable
// plants table).
bool findPlant(const QString &idOrName, int &plantId, QString &error);
