/*
 * Gives each test a program folder holding a copy of the shipped database, opened through dao,
 * with TAparate and TBVM emptied so no instruments or bulletin lines remain. Small helpers insert
 * one row into types, intervals, departments, clients, instruments or bulletin lines, and most of
 * them return the new key. registruAmestecat seeds one random engine and inserts a varied register
 * inside a single transaction, returning the department keys. db is reset before the base TearDown
 * runs.
 */
#pragma once
// A program folder with the shipped database emptied of instruments, and
// helpers that add the types, intervals, departments, clients, instruments
// and bulletin lines a test needs.
#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>
#include <random>
#include <vector>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/runtime/programfolder.h"

class AnnualTest : public ProgramFolderTest {
protected:
    // The order matters: the base SetUp runs first, then the database is copied, and only then is
    // it opened at file("tarv7.mdb").
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
        // Only instruments and bulletin lines are cleared. The lookup tables keep their shipped
        // rows, which is why the helpers default to key 1.
        db->execute(QStringLiteral("DELETE FROM TAparate"));
        db->execute(QStringLiteral("DELETE FROM TBVM"));
    }
    void TearDown() override {
        // The handle is released first so that no open database outlives the test into the base
        // TearDown.
        db.reset();
        ProgramFolderTest::TearDown();
    }

    // poz is a QVariant so that a test can store a null Poz_Lista.
    qint64 tip(const QString& den, const QVariant& poz) {
        db->execute(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)"), {den, poz});
        return db->lastInsertId();
    }
    // The name follows from the count; for example, 6 gives "6 luni", while Numar luni holds 6
    // itself.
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
    // Tests build it by position as {tip, dep, interval, ultima, stare}, so the field order
    // matters. An invalid ultima is stored as a null last-verification date.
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
    // Cod_intern is S-1, S-2 and so on from serie_, which counts across the whole test, so each
    // instrument gets its own code.
    qint64 aparat(const Aparat& a) {
        db->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, "
                                   "Interval_verificare_etalonare, Ultima_verificare, Stare_aparat, Client, "
                                   "Valoare_verificare, Aparat_etalon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {a.tip, QStringLiteral("S-%1").arg(++serie_), a.dep, a.interval,
                     a.ultima.isValid() ? QVariant(a.ultima) : QVariant(), a.stare, a.client, a.valoare, a.etalon});
        return db->lastInsertId();
    }
    // Numar is always '1' and Buc is always 5. rezultat defaults to Admis, and a null codIntern
    // leaves cod_intern null.
    void linieBVM(const QString& den, const QString& poz, const QDate& data, const QString& dep,
                  const QString& rezultat = QStringLiteral("Admis"), const QVariant& codIntern = QVariant()) {
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar, denumire, Poz_Lista, Data, Departament, Rezultat, Buc, "
                                   "cod_intern) VALUES ('1', ?, ?, ?, ?, ?, 5, ?)"),
                    {den, poz, data, dep, rezultat, codIntern});
    }
    // An instrument's Cod_intern.
    QString codIntern(qint64 aparat) {
        return db->scalar(QStringLiteral("SELECT Cod_intern FROM TAparate WHERE Nr_crt = ?"), {aparat}).toString();
    }

    // A register of `n` instruments of mixed kinds, the same for one seed:
    // intervals of 0 to 60 months and one of 1.5, last verifications from
    // 2021 to 2025, many on a month's end, some with a time, as a day number,
    // in the locale's form or missing; prices whole, in halves, in tenths and
    // cents, as a text or missing; each kind of Aparat_etalon; instruments out
    // of service or without a client; three departments, three clients, six
    // types. The departments' keys.
    std::vector<qint64> registruAmestecat(int n, unsigned seed) {
        // Every draw goes through one engine in a fixed order, so a seed always gives the same
        // rows. Adding or moving a draw changes every instrument after it.
        std::mt19937 rng(seed);
        // Returns 0 to count-1 by modulo; for example, pick(3) indexes the three departments.
        auto pick = [&rng](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)); };
        // Ten interval keys in all: the shipped one, the eight counts below and the 1.5-month row,
        // to match pick(10).
        std::vector<qint64> intervale{1};  // the shipped 12 months
        for (int luni : {0, 1, 2, 3, 6, 18, 24, 60}) intervale.push_back(interval(luni));
        // Written as a literal 1.5, because interval() takes only whole months.
        db->execute(QStringLiteral("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES ('1,5 luni', 1.5)"));
        intervale.push_back(db->lastInsertId());
        const std::vector<qint64> departamente{1, departament(QStringLiteral("Secția Ţesătorie")),
                                               departament(QStringLiteral("Atelier"))};
        const std::vector<qint64> clienti{1, client(QStringLiteral("Client Ş")), client(QStringLiteral("Client T"))};
        // Six type keys: the shipped 1 plus five inserted. Each Poz_Lista is taken from the size
        // before the push, giving 1.1 to 5.1, to match pick(6).
        std::vector<qint64> tipuri{1};
        for (const char* t : {"Termometru", "Şubler", "Balanţă", "Ampermetru", "Manometru"})
            tipuri.push_back(tip(QString::fromUtf8(t), QStringLiteral("%1.1").arg(tipuri.size())));
        dao::Transaction tx = db->begin();
        for (int i = 0; i < n; ++i) {
            // pick(1826) covers every day from 1 January 2021 to 31 December 2025, since 2024 is a
            // leap year.
            QDate ultima = QDate(2021, 1, 1).addDays(pick(1826));
            const int r = pick(100);
            // 25 in 100 move to the month's last day. 5 more move to 28 February or to February's
            // last day of that year, which differ only in leap years: 2024 gives 28 or 29.
            if (r < 25) ultima = QDate(ultima.year(), ultima.month(), ultima.daysInMonth());
            else if (r < 30) ultima = QDate(ultima.year(), 2, pick(2) ? 28 : QDate(ultima.year(), 2, 1).daysInMonth());
            QVariant data = ultima;
            // Of 100: 4 are null, 4 are ISO text with a time, 2 are a day count from 30 December
            // 1899, 2 are dd.MM.yyyy text, and the other 88 stay a date.
            const int forma = pick(100);
            if (forma < 4) data = QVariant();
            else if (forma < 8) data = ultima.toString(Qt::ISODate) + QStringLiteral(" 10:30:00");
            else if (forma < 10) data = QDate(1899, 12, 30).daysTo(ultima);
            else if (forma < 12) data = ultima.toString(QStringLiteral("dd.MM.yyyy"));
            const int p = pick(100);
            // The default is a whole price from 50 to 499. Otherwise 25 in 100 end in .5 or .25,
            // 20 are tenths from 0.1 to 0.9, 10 are cents from 0 to 9.99, 3 are a text and 4 are
            // null.
            QVariant pret = 50 + pick(450);
            if (p < 25) pret = 20 + pick(400) + (pick(2) ? 0.5 : 0.25);
            else if (p < 45) pret = (pick(9) + 1) / 10.0;
            else if (p < 55) pret = pick(1000) / 100.0;
            else if (p < 58) pret = QStringLiteral("12,5 lei");
            else if (p < 62) pret = QVariant();
            const int e = pick(100);
            // 45 in 100 get 1, 43 get 2, 7 get 3 and 5 get a null Aparat_etalon.
            const QVariant etalon = e < 45 ? QVariant(1) : (e < 88 ? QVariant(2) : (e < 95 ? QVariant(3) : QVariant()));
            // Elements of a braced list are evaluated left to right, so the picks here keep a
            // fixed order. About 85 in 100 get state 1, and about 5 in 100 have no client.
            db->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, "
                                       "Interval_verificare_etalonare, Ultima_verificare, Stare_aparat, Client, "
                                       "Valoare_verificare, Aparat_etalon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {tipuri[static_cast<size_t>(pick(6))], QStringLiteral("G-%1").arg(i),
                         departamente[static_cast<size_t>(pick(3))], intervale[static_cast<size_t>(pick(10))], data,
                         pick(100) < 85 ? 1 : 2,
                         pick(100) < 5 ? QVariant() : QVariant(clienti[static_cast<size_t>(pick(3))]), pret, etalon});
        }
        // Nothing inserted in the loop is committed until this line.
        tx.commit();
        // The shipped department comes first, so a test can plan for each of the three.
        return departamente;
    }

    // Owned here and reset in TearDown; tests pass *db to the code they test.
    std::unique_ptr<dao::Database> db;

private:
    // The counter behind aparat()'s codes, starting at 0 for each test.
    int serie_ = 0;
};
