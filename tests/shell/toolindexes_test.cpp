// Indexes that an IT person adds to tarv7.mdb with an ordinary SQLite tool
// (a plain connection, nothing of the program's), on the text columns the
// program looks rows up by, and on expressions of SQLite's own functions;
// then rows written by the tool and by the program, with Romanian and ASCII
// texts, twins in case and in ş/ș: whatever the index, every lookup of the
// program gives what comparing every row in the program's order gives, and
// the tool and the program both find the file sound, also after the program
// writes, changes and deletes rows again.
#include <QDate>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bulletins/bvmdata.h"
#include "card/fisadata.h"
#include "certificates/certificat.h"
#include "fixtures.h"
#include "planning/planninglogic.h"
#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "register/registerquery.h"
#include "shell/module1.h"

namespace {

// The tool: a plain connection to the file.
class Unealta {
public:
    explicit Unealta(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Unealta() { sqlite3_close(db_); }
    Unealta(const Unealta&) = delete;
    Unealta& operator=(const Unealta&) = delete;
    // "" when the statement ran, the engine's message otherwise.
    std::string exec(const QString& sql, const QVariantList& params = {}) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.isNull()) sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
            else sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) rc = SQLITE_OK;
        const std::string eroare = rc == SQLITE_DONE || rc == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        return eroare;
    }
    // Every row, each column as text or a null QVariant.
    std::vector<std::vector<QVariant>> rows(const QString& sql) {
        std::vector<std::vector<QVariant>> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> r;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                r.push_back(sqlite3_column_type(st, c) == SQLITE_NULL
                                ? QVariant()
                                : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)))));
            out.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string integritate() {
        const auto r = rows(QStringLiteral("PRAGMA integrity_check"));
        return r.empty() ? std::string("(nothing)") : r.front().front().toString().toStdString();
    }

private:
    sqlite3* db_ = nullptr;
};

struct Index {
    const char* nume;
    std::vector<const char*> sql;
};

// What the IT person adds to speed the program up, or to find rows of their own.
const Index kIndexuri[] = {
    {"none", {}},
    {"instrument code", {"CREATE INDEX ix_cod ON TAparate (Cod_intern)"}},
    {"instrument code and type", {"CREATE INDEX ix_cod_tip ON TAparate (Cod_intern, Tip_aparat)"}},
    {"type name and list position", {"CREATE INDEX ix_tip ON TTipuri (Denumire, Poz_Lista)"}},
    {"bulletin number under another name", {"CREATE INDEX ix_numar ON TBVM (Numar)"}},
    {"certificate number and series",
     {"CREATE INDEX ix_ce ON TBCE (Numar, Serie)", "CREATE INDEX ix_ce_serie ON TBCE (Serie, Poz_Lista)"}},
    {"planner code", {"CREATE INDEX ix_plan ON tScheduler (Cod, Data)"}},
    {"lookup names",
     {"CREATE INDEX ix_dep ON TDepartamente (Denumire)", "CREATE INDEX ix_int ON [TInterval verificare] (Denumire)"}},
    {"unique lookup names", {"CREATE UNIQUE INDEX ix_client ON TClienti (Denumire COLLATE BINARY)"}},
    {"partial on LIKE", {"CREATE INDEX ix_model ON TAparate (Model) WHERE Model LIKE 'm_%'"}},
    {"expressions of SQLite's functions",
     {"CREATE INDEX ix_expr ON TAparate (round(Valoare_verificare), iif(Domeniu, 1, 0), lower(Domeniu), "
      "format('%s', Clasa_precizie), upper(Model))"}},
};

// Texts alike in the program's order (case, ş/ș, the Kelvin sign, ſ), some
// not (é), Romanian and ASCII; the tool writes every other one, the program
// the rest.
const char* const kTexte[] = {
    "M-0001",  "m-0001",        "Ştanţă-1",      "ștanță-1", "ȘTANȚĂ-1", "Ăla", "ăla", "âb", "Âb",  "îi",  "ÎI",
    "O'Brien țară", "o'brien ţară", "Élan", "élan", "ſ9",     "S9",       "K-1", "\u212A-1", "Zeta", "Mx1", "m_1",
};

void PrintTo(const Index* i, std::ostream* os) { *os << i->nume; }

std::string numeCaz(const testing::TestParamInfo<const Index*>& info) {
    std::string n = info.param->nume;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

std::vector<const Index*> cazuri() {
    std::vector<const Index*> out;
    for (const Index& i : kIndexuri) out.push_back(&i);
    return out;
}

bool egal(const QVariant& a, const QString& b) { return !a.isNull() && TextOrder::compare(a.toString(), b) == 0; }

}  // namespace

class ToolIndexesTest : public ProgramFolderTest, public testing::WithParamInterface<const Index*> {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        Module1::InitializareTabele();
    }
    QString baza() { return file(QStringLiteral("tarv7.mdb")); }
    std::unique_ptr<dao::Database> db() { return dao::Database::open(baza()); }

    // The rows written: each text by one side in turn, in every table the
    // program looks rows up by text in.
    void scrie(int runda) {
        Unealta unealta(baza());
        auto program = db();
        for (int i = 0; i < static_cast<int>(std::size(kTexte)); ++i) {
            const QString t = QString::fromUtf8(kTexte[i]);
            const bool deUnealta = (i + runda) % 2 == 0;
            const auto scrieRand = [&](const QString& sql, const QVariantList& p) {
                if (deUnealta) ASSERT_EQ(unealta.exec(sql, p), "") << sql.toStdString();
                else program->execute(sql, p);
            };
            const int tip = i % 2 + 1;
            scrieRand(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)"),
                      {t, QStringLiteral("%1.%2").arg(i % 3).arg(runda)});
            scrieRand(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Domeniu, Clasa_precizie, Model, "
                                     "Valoare_verificare, Departament) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {tip, t, i % 3 ? t : QStringLiteral("0,5"), t, t, i % 4 == 0 ? QVariant(2.5) : QVariant(0.125 * i),
                       1});
            scrieRand(QStringLiteral("INSERT INTO TBVM (Numar, Laborator, cod_intern) VALUES (?, 'Laborator', ?)"), {t, t});
            scrieRand(QStringLiteral("INSERT INTO TBCE (Numar, Serie, Poz_Lista, Data) VALUES (?, ?, ?, '2024-01-02')"),
                      {t, t, QStringLiteral("1.%1").arg(i % 2)});
            scrieRand(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat) VALUES ('2024-05-06', ?, ?)"), {t, t});
            scrieRand(QStringLiteral("INSERT INTO TDepartamente (Denumire) VALUES (?)"), {t});
            scrieRand(QStringLiteral("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)"), {t, i + 1});
            scrieRand(QStringLiteral("INSERT INTO TClienti (Denumire) VALUES (?)"), {t + QString::number(runda)});
        }
    }

    // Both sides call the file sound.
    void integritate(const char* cand) {
        SCOPED_TRACE(cand);
        EXPECT_EQ(Unealta(baza()).integritate(), "ok");
        QString constatari;
        EXPECT_TRUE(db()->integrityCheck(&constatari)) << constatari.toStdString();
    }

    // Rows of a table as the tool reads them: the key, then the columns.
    std::vector<std::vector<QVariant>> randuri(const char* sql) { return Unealta(baza()).rows(QString::fromLatin1(sql)); }

    // The program's lookups against comparing every row.
    void cautari(const char* cand) {
        SCOPED_TRACE(cand);
        auto d = db();
        const auto aparate = randuri("SELECT Nr_crt, Cod_intern, Tip_aparat FROM TAparate ORDER BY Nr_crt");
        const auto tipuri = randuri("SELECT Tip_aparat, Denumire, Poz_Lista FROM TTipuri ORDER BY Tip_aparat");
        const auto linii = randuri("SELECT Nr_crt, Numar FROM TBVM ORDER BY Nr_crt");
        const auto certificate = randuri("SELECT IdCE, Numar, Serie, Poz_Lista FROM TBCE ORDER BY IdCE");
        const auto departamente = randuri("SELECT Departament, Denumire FROM TDepartamente ORDER BY Departament");
        const auto intervale = randuri(
            "SELECT Interval_verificare_etalonare, Denumire, [Numar luni] FROM [TInterval verificare] ORDER BY 1");
        for (const char* text : kTexte) {
            const QString t = QString::fromUtf8(text);
            SCOPED_TRACE(t.toStdString());
            // An instrument of a bulletin line: the type by name and position,
            // then the serial (the types of this name, and the first type).
            for (const auto& tip : tipuri) {
                if (&tip != &tipuri.front() && !egal(tip[1], t)) continue;
                const QString den = tip[1].toString(), poz = tip[2].toString();
                qint64 cheieTip = 0;
                for (const auto& x : tipuri)
                    if (egal(x[1], den) && egal(x[2], poz)) {
                        cheieTip = x[0].toLongLong();
                        break;
                    }
                std::optional<qint64> asteptat;
                for (const auto& a : aparate)
                    if (a[2].toLongLong() == cheieTip && egal(a[1], t)) {
                        if (a[1].toString() == t) {
                            asteptat = a[0].toLongLong();
                            break;
                        }
                        if (!asteptat) asteptat = a[0].toLongLong();
                    }
                const auto gasit = bvm::AparatLinie(*d, den, poz, t);
                EXPECT_EQ(gasit ? std::optional<qint64>(gasit->nrCrt) : std::nullopt, asteptat) << den.toStdString();
            }
            // A bulletin's lines.
            QList<qint64> lines, gasite;
            for (const auto& l : linii)
                if (egal(l[1], t)) lines << l[0].toLongLong();
            for (const bvm::Rand& r : bvm::CitireBuletin(*d, t)) gasite << r.nrCrt;
            EXPECT_EQ(gasite, lines);
            // A certificate by number and series, and an instrument's certificates.
            qint64 primul = -1;
            QList<qint64> aleAparatului;
            for (const auto& c : certificate) {
                if (primul < 0 && egal(c[1], t) && egal(c[2], t)) primul = c[0].toLongLong();
                if (egal(c[2], t) && egal(c[3], QStringLiteral("1.0"))) aleAparatului << c[0].toLongLong();
            }
            EXPECT_EQ(ce::CautareStergere(*d, t, t), primul);
            fisa::Aparat aparat;
            aparat.nrCrt = 1;
            aparat.serie = t;
            aparat.pozLista = QStringLiteral("1.0");
            const fisa::Istoric ist = fisa::Interogare(*d, fisa::Lista::Verificari, aparat);
            QList<qint64> istoric(ist.chei.begin(), ist.chei.end());
            std::sort(istoric.begin(), istoric.end());
            EXPECT_EQ(istoric, aleAparatului);
            // A lookup's key by its name, and an interval's months.
            std::optional<int64_t> departament;
            for (const auto& x : departamente)
                if (egal(x[1], t)) {
                    departament = x[0].toLongLong();
                    break;
                }
            EXPECT_EQ(registru::cheieGrup(*d, QStringLiteral("Departamente"), t, std::nullopt), departament);
            int luni = 0;
            for (const auto& x : intervale)
                if (egal(x[1], t)) {
                    luni = x[2].toInt();
                    break;
                }
            EXPECT_EQ(planificare::LuniInterval(*d, t), luni);
        }
    }
};

TEST_P(ToolIndexesTest, WhateverIndexAToolAddsTheLookupsGiveWhatComparingEveryRowGivesAndTheFileStaysSound) {
    {
        Unealta unealta(baza());
        for (const char* sql : GetParam()->sql) ASSERT_EQ(unealta.exec(QString::fromUtf8(sql)), "") << sql;
    }
    scrie(0);
    integritate("after both sides wrote");
    cautari("after both sides wrote");

    // The program changes and deletes rows found by their texts, and writes
    // more; the tool rebuilds its indexes; both still find the file sound.
    {
        auto d = db();
        d->execute(QStringLiteral("UPDATE TAparate SET Cod_intern = upper(Cod_intern), Model = 'm' || Nr_crt "
                                  "WHERE Cod_intern = ? COLLATE TARVEX"),
                   {QString::fromUtf8("ştanţă-1")});
        d->execute(QStringLiteral("DELETE FROM TAparate WHERE Cod_intern = ? COLLATE TARVEX"), {QStringLiteral("ăLA")});
        d->execute(QStringLiteral("DELETE FROM TBCE WHERE Serie = ? COLLATE TARVEX"), {QStringLiteral("ÎI")});
        d->execute(QStringLiteral("UPDATE TDepartamente SET Denumire = Denumire || ' 2' WHERE Denumire = ? COLLATE TARVEX"),
                   {QStringLiteral("zeta")});
        // As many as comparing every row finds.
        int asteptate = 0;
        for (const auto& r : randuri("SELECT Cod FROM tScheduler"))
            if (egal(r[0], QStringLiteral("o'BRIEN ȚARĂ"))) ++asteptate;
        EXPECT_EQ(planificare::StergereCod(*d, QDate(2024, 5, 6), QStringLiteral("o'BRIEN ȚARĂ")), asteptate);
        EXPECT_EQ(asteptate, 2);
    }
    scrie(1);
    integritate("after the program changed and deleted rows");
    EXPECT_EQ(Unealta(baza()).exec(QStringLiteral("REINDEX")), "");
    integritate("after the tool rebuilt its indexes");
    cautari("after the program changed and deleted rows");
}

INSTANTIATE_TEST_SUITE_P(Unelte, ToolIndexesTest, testing::ValuesIn(cazuri()), numeCaz);
