#pragma once
// The tables of the database the program ships, with their columns, as the
// build generated them from db/tarv7.sql. A database put in the place of
// tarv7.mdb (a restored backup) must hold every one of them.
#include <QList>
#include <QString>
#include <QStringList>

struct TabelLivrat {
    QString nume;
    QStringList coloane;
};

const QList<TabelLivrat>& SchemaLivrata();
