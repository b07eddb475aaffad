#pragma once
// A program folder with the shipped database emptied of instruments, and
// helpers that add the types, intervals, departments, clients, instruments
// and bulletin lines a test needs.
#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/runtime/programfolder.h"

class AnnualTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
        db->execute(QStringLiteral("DELETE FROM TAparate"));
        db->execute(QStringLiteral("DELETE FROM TBVM"));
    }
    void TearDown() override {
        db.reset();
        ProgramFolderTest::TearDown();
    }

    qint64 tip(const QString& den, const QVariant& poz) {
        db->execute(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)"), {den, poz});
        return db->lastInsertId();
    }
    qint64 interval(int luni) {
        db->execute(QStringLiteral("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)"),
                    {QString::number(luni) + QStringLiteral(" luni"), luni});
        return db->lastInsertId();
    }
    qint64 departament(const QString& den) {
        db->execute(QStringLiteral("INSERT INTO TDepartamente (Denumire) VALUES (?)"), {den});
        return db->lastInsertId();
    }
    qint64 client(const QString& den) {
        db->execute(QStringLiteral("INSERT INTO TClienti (Denumire) VALUES (?)"), {den});
        return db->lastInsertId();
    }
    struct Aparat {
        qint64 tip = 1;
        qint64 dep = 1;
        qint64 interval = 1;
        QDate ultima;
        int stare = 1;
        QVariant client = 1;
        double valoare = 0;
        int etalon = 1;
    };
    qint64 aparat(const Aparat& a) {
        db->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, "
                                   "Interval_verificare_etalonare, Ultima_verificare, Stare_aparat, Client, "
                                   "Valoare_verificare, Aparat_etalon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {a.tip, QStringLiteral("S-%1").arg(++serie_), a.dep, a.interval,
                     a.ultima.isValid() ? QVariant(a.ultima) : QVariant(), a.stare, a.client, a.valoare, a.etalon});
        return db->lastInsertId();
    }
    void linieBVM(const QString& den, const QString& poz, const QDate& data, const QString& dep,
                  const QString& rezultat = QStringLiteral("Admis")) {
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar, denumire, Poz_Lista, Data, Departament, Rezultat, Buc) "
                                   "VALUES ('1', ?, ?, ?, ?, ?, 5)"),
                    {den, poz, data, dep, rezultat});
    }

    std::unique_ptr<dao::Database> db;

private:
    int serie_ = 0;
};
