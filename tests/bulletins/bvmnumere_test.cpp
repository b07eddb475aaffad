// The bulletin numbers in a file that other SQLite tools work on too. A
// file the program wrote (Romanian and ASCII numbers, case and ş/ș twins),
// then what such a tool does through a plain connection, with nothing of the
// program's: whatever it was, the program's lookups by number, "Existent"'s
// list, the search by a number and the duplicate check give what comparing
// every line gives, and the tool finds the file sound, before and after the
// program writes to it again. A file of an earlier version (its index on
// the number under NOCASE) reads right as it stands and once start-up has
// brought it over.
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "bulletins/bvmdata.h"
#include "bvmfixture.h"
#include "dbfailures.h"
#include "encodedcopy.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/textorder.h"
#include "shell/bars.h"
#include "shell/querytools.h"
#include "shell/startup.h"

using namespace bvm;

namespace {

const QString kLaborator = QStringLiteral("Laborator presiune");

// A SQLite tool: a plain connection to the file, no function or collation of
// the program's.
class Unealta {
public:
    explicit Unealta(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Unealta() { sqlite3_close(db_); }
    Unealta(const Unealta&) = delete;
    Unealta& operator=(const Unealta&) = delete;
    // "" when the statement ran, the engine's message otherwise.
    std::string exec(const QString& sql) {
        char* eroare = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &eroare);
        std::string text = rc == SQLITE_OK ? std::string() : std::string(eroare ? eroare : sqlite3_errstr(rc));
        sqlite3_free(eroare);
        return text;
    }
    // The first column of every row (a Null as a null QVariant), or the
    // engine's message in `eroare`.
    std::vector<QVariant> rows(const QString& sql, std::string* eroare = nullptr) {
        std::vector<QVariant> out;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) out.emplace_back();
            else out.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            rc = SQLITE_OK;
        }
        if (eroare) *eroare = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        return out;
    }
    // What PRAGMA integrity_check says first (or the failure to say it).
    std::string integritate() {
        std::string eroare;
        const auto r = rows(QStringLiteral("PRAGMA integrity_check"), &eroare);
        return !eroare.empty() ? eroare : r.empty() ? std::string("(nimic)") : r.front().toString().toStdString();
    }

private:
    sqlite3* db_ = nullptr;
};

// Numbers the program writes: Romanian and ASCII ones, twins in case and in
// ş/ș, look-alikes of k and s, numbers compared and sorted as text, one whose
// key is not exact (é), an empty one and none at all.
const char* const kScrise[] = {
    "ăla-1/2024", "Ăla-1/2024", "Şapte",  "b-2",  "șapte",  "îi 5", "10",    "B-2",  "ÎI 5", "9",
    "Ţară – 7",   "k-3",        "100",    "Élan", "țară – 7", "élan", "",     nullptr, "ſ9", "S9",
    "\u212A-3",   "ȘAPTE",      "zz",     "ăla-1/2024",
};

// What a tool does to the file, in its own SQL; `copie`: VACUUM INTO a copy
// that then takes the file's place (a backup brought back by hand).
struct Operatie {
    const char* nume;
    std::vector<const char*> sql;
    bool copie = false;
};
const Operatie kOperatii[] = {
    {"nothing", {}},
    {"VACUUM", {"VACUUM"}},
    {"REINDEX", {"REINDEX"}},
    {"REINDEX TBVM_Numar", {"REINDEX TBVM_Numar"}},
    {"bulletins brought in",
     {"INSERT INTO TBVM (Numar, Laborator, cod_intern) VALUES ('ĂLA-1/2024', 'Laborator presiune', 'V-1'), "
      "('Ştampilă 3', 'Laborator presiune', 'V-2'), ('ştampilă 3', 'Laborator presiune', 'V-3'), "
      "('șAPTE', 'Laborator presiune', 'V-4'), ('K-3', 'Laborator presiune', 'V-5'), "
      "('ÉLAN', 'Laborator presiune', 'V-6'), ('Ţară – 7', 'Laborator presiune', 'V-7')"}},
    {"numbers changed",
     {"UPDATE TBVM SET Numar = 'Ţară – 7' WHERE Nr_crt = 4", "UPDATE TBVM SET Numar = upper(Numar) WHERE Nr_crt % 3 = 0",
      "UPDATE TBVM SET Numar = 'ȘAPTE' WHERE Numar = 'zz'"}},
    {"other columns changed", {"UPDATE TBVM SET Rezultat = 'Respins', Cost = 7 WHERE Nr_crt % 2 = 0"}},
    {"lines deleted", {"DELETE FROM TBVM WHERE Nr_crt IN (1, 5, 15, 22)"}},
    {"checked", {"PRAGMA integrity_check", "PRAGMA quick_check", "ANALYZE"}},
    {"VACUUM INTO a copy put in its place", {}, true},
};

// The file as the program made it: as it ships, or as an earlier version
// made it (its index on the number under NOCASE, in the program's order).
enum class Forma { Actuala, Anterioara };

struct Caz {
    Forma forma;
    const Operatie* operatie;
};

void PrintTo(const Caz& c, std::ostream* os) {
    *os << (c.forma == Forma::Actuala ? "current file, " : "earlier file, ") << c.operatie->nume;
}

std::string numeCaz(const testing::TestParamInfo<Caz>& info) {
    std::string n = std::string(info.param.forma == Forma::Actuala ? "Current_" : "Earlier_") + info.param.operatie->nume;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

std::vector<Caz> cazuri() {
    std::vector<Caz> out;
    for (const Forma f : {Forma::Actuala, Forma::Anterioara})
        for (const Operatie& o : kOperatii) out.push_back({f, &o});
    return out;
}

// The earlier version's NOCASE: the program's order under SQLite's name.
int ordineaVersiuniiAnterioare(void*, int la, const void* a, int lb, const void* b) {
    return TextOrder::compare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                              std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

// What the earlier version left in the file: its index on the number, made
// and kept in its own order.
void indexAnterior(const QString& baza) {
    sqlite3* veche = nullptr;
    ASSERT_EQ(sqlite3_open_v2(baza.toUtf8().constData(), &veche, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_create_collation_v2(veche, "NOCASE", SQLITE_UTF8, nullptr, ordineaVersiuniiAnterioare, nullptr);
    EXPECT_EQ(sqlite3_exec(veche, "DROP INDEX TBVM_Numar; CREATE INDEX TBVM_Numar ON TBVM (Numar)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(veche);
}

// A line as a tool reads it.
struct Linie {
    qint64 nrCrt;
    QVariant numar;
};

}  // namespace

class NumereBuletineTest : public BulletinTest, public testing::WithParamInterface<Caz> {
protected:
    QString baza() { return file(QStringLiteral("tarv7.mdb")); }

    std::vector<Linie> liniile() {
        Unealta u(baza());
        const auto chei = u.rows(QStringLiteral("SELECT Nr_crt FROM TBVM ORDER BY Nr_crt"));
        const auto numere = u.rows(QStringLiteral("SELECT Numar FROM TBVM ORDER BY Nr_crt"));
        std::vector<Linie> out;
        for (size_t i = 0; i < chei.size(); ++i) out.push_back({chei[i].toLongLong(), numere[i]});
        return out;
    }

    // The keys of the lines whose number the program takes as `numar`,
    // found by comparing every line.
    static QList<qint64> potrivite(const std::vector<Linie>& linii, const QString& numar) {
        QList<qint64> out;
        for (const Linie& l : linii)
            if (!l.numar.isNull() && TextOrder::compare(l.numar.toString(), numar) == 0) out << l.nrCrt;
        return out;
    }

    // Every number written, each twin of one, and one no line has.
    static QStringList probe(const std::vector<Linie>& linii) {
        QStringList out{QStringLiteral("nu-exista"), QString::fromUtf8("ştampilă 3")};
        for (const Linie& l : linii) {
            if (l.numar.isNull()) continue;
            const QString n = l.numar.toString();
            QString virgula = n, sedila = n;
            virgula.replace(QChar(0x015F), QChar(0x0219)).replace(QChar(0x015E), QChar(0x0218));
            sedila.replace(QChar(0x0219), QChar(0x015F)).replace(QChar(0x0218), QChar(0x015E));
            out << n << n.toUpper() << n.toLower() << virgula << sedila;
        }
        out.removeDuplicates();
        return out;
    }

    // The program's lookups against comparing every line, on the file as it
    // stands.
    void verificaCautari(const char* cand) {
        SCOPED_TRACE(cand);
        const std::vector<Linie> linii = liniile();
        auto d = db();
        for (const QString& numar : probe(linii)) {
            SCOPED_TRACE(numar.toStdString());
            const QList<qint64> asteptate = potrivite(linii, numar);
            const auto chei = [](const std::vector<Rand>& randuri) {
                QList<qint64> out;
                for (const Rand& r : randuri) out << r.nrCrt;
                std::sort(out.begin(), out.end());
                return out;
            };
            EXPECT_EQ(chei(CitireBuletin(*d, numar)), asteptate);
            EXPECT_EQ(NumarExistent(*d, numar), !asteptate.isEmpty());
            EXPECT_EQ(chei(Cautare(*d, ConditieInterogare(QStringLiteral("Numar"), numar, QString()))), asteptate);
            // The window shows the whole bulletin, whatever letters its lines write the number in, listed once.
            const Gasite g = CautareBuletine(*d, ConditieInterogare(QStringLiteral("Numar"), numar, QString()));
            EXPECT_EQ(chei(g.linii), asteptate);
            EXPECT_EQ(g.numere.size(), asteptate.isEmpty() ? 0 : 1);
            if (numar.isEmpty()) continue;  // a picked number is never empty
            QList<qint64> aiLaboratorului;
            for (const Linie& l : linii)
                if (asteptate.contains(l.nrCrt) &&
                    !d->scalar(QStringLiteral("SELECT 1 FROM TBVM WHERE Nr_crt = ? AND Laborator = ? COLLATE TARVEX"),
                               {l.nrCrt, kLaborator})
                         .isNull())
                    aiLaboratorului << l.nrCrt;
            EXPECT_EQ(chei(Cautare(*d, ConditieInterogare(QStringLiteral("Laborator"), kLaborator, numar))),
                      aiLaboratorului);
        }
        // "Existent": each number once, spelled and placed as first written.
        QStringList distincte;
        for (const Linie& l : linii) {
            if (l.numar.isNull()) continue;
            const QString n = l.numar.toString();
            if (std::none_of(distincte.begin(), distincte.end(),
                             [&](const QString& x) { return TextOrder::compare(x, n) == 0; }))
                distincte << n;
        }
        EXPECT_EQ(NumereBuletine(*d), distincte);
    }
};

TEST_P(NumereBuletineTest, WhateverAToolDidTheLookupsGiveWhatComparingEveryLineGives) {
    const Caz caz = GetParam();
    for (const char* n : kScrise) {
        if (n) linie(QString::fromUtf8(n), QStringLiteral("M-0001"));
        else db()->execute(QStringLiteral("INSERT INTO TBVM (Numar, Laborator) VALUES (NULL, ?)"), {kLaborator});
    }
    if (caz.forma == Forma::Anterioara) indexAnterior(baza());
    {
        Unealta unealta(baza());
        for (const char* sql : caz.operatie->sql) {
            const std::string eroare = unealta.exec(QString::fromUtf8(sql));
            // The earlier index is in the program's order: a tool that has
            // to find its way through it may call the file damaged, as it
            // did then, and leaves it as it was.
            if (caz.forma == Forma::Actuala) {
                EXPECT_EQ(eroare, "") << sql;
            }
        }
        if (caz.operatie->copie) {
            ASSERT_EQ(unealta.exec(QStringLiteral("VACUUM INTO '%1'").arg(file(QStringLiteral("copie.mdb")))), "");
        }
    }
    if (caz.operatie->copie) {
        ASSERT_TRUE(QFile::remove(baza()));
        ASSERT_TRUE(QFile::rename(file(QStringLiteral("copie.mdb")), baza()));
        // The program meets the copy as it does when started after the tool.
        dao::forgetFiles();
    }

    if (caz.forma == Forma::Anterioara) {
        // As it stands, when start-up could not bring it over.
        verificaCautari("before start-up brings the file over");
        IndexareBazaDate(baza());
        EXPECT_EQ(Unealta(baza()).rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBVM_Numar'")),
                  std::vector<QVariant>{IndexNumere()});
    }
    EXPECT_EQ(Unealta(baza()).integritate(), "ok");
    verificaCautari("as the tool left it");

    // The program writes again: a twin of a stored number is refused as a
    // duplicate, a new one saved, a line deleted; the tool still finds the
    // file sound, and so does the program.
    alege(2);
    w->GenerareBVM();
    w->txtNrBVM->setText(QString::fromUtf8("ŞAPTE"));
    boxes().expect(QStringLiteral("Exista deja un buletin cu acest numar!"));
    w->SalvareBVM();
    salveaza(QString::fromUtf8("Ţară nouă 1"), QDate(2024, 3, 1));
    db()->execute(QStringLiteral("DELETE FROM TBVM WHERE Nr_crt = 2"));
    EXPECT_EQ(Unealta(baza()).integritate(), "ok");
    QString constatari;
    EXPECT_TRUE(db()->integrityCheck(&constatari)) << constatari.toStdString();
    verificaCautari("after the program wrote to it again");
}

INSTANTIATE_TEST_SUITE_P(Unelte, NumereBuletineTest, testing::ValuesIn(cazuri()), numeCaz);

// A lookup by a number goes through the index when the number's key finds
// every spelling of it, and never through an index of the number under
// NOCASE (an earlier version's, whose order may be another tool's).
TEST_F(BulletinTest, ALookupByNumberGoesThroughTheNumbersIndexAndNeverThroughOneUnderNocase) {
    const auto plan = [&](const QString& numar) {
        const ConditieNumar c = NumarEgal(numar);
        auto d = db();
        auto rs = d->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM TBVM WHERE ") + c.sql, c.params);
        QString text;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) text += rs->field(3).text() + u'\n';
        return text;
    };
    EXPECT_TRUE(plan(QString::fromUtf8("Şapte/2024")).contains(QStringLiteral("INDEX TBVM_Numar"))) << plan("Şapte/2024").toStdString();
    EXPECT_FALSE(plan(QString::fromUtf8("Élan")).contains(QStringLiteral("INDEX")));
    db()->execute(QStringLiteral("DROP INDEX TBVM_Numar"));
    db()->execute(QStringLiteral("CREATE INDEX TBVM_Numar ON TBVM (Numar)"));
    EXPECT_FALSE(plan(QString::fromUtf8("Şapte/2024")).contains(QStringLiteral("INDEX")));
    EXPECT_FALSE(plan(QString::fromUtf8("Élan")).contains(QStringLiteral("INDEX")));
}

// Statistics a tool gathered while the file held one bulletin say that a
// number finds every line of TBVM; SQLite would then read the whole table
// for each lookup by number. The lookups stay on the number's index, give
// the bulletin's lines, and the bulletin is saved again through it; an
// earlier version's index of that name, which the lookups cannot use, is
// never forced on them.
TEST_F(BulletinTest, StatisticsGatheredOnOneBulletinLeaveTheLookupsByNumberOnItsIndex) {
    linie(QStringLiteral("P-1/2024"), QStringLiteral("M-0001"));
    linie(QStringLiteral("P-1/2024"), QStringLiteral("M-0002"));
    {
        Unealta unealta(file(QStringLiteral("tarv7.mdb")));
        ASSERT_EQ(unealta.exec(QStringLiteral("ANALYZE")), "");
    }
    for (int i = 2; i <= 40; ++i) linie(QStringLiteral("P-%1/2024").arg(i), QStringLiteral("M-%1").arg(i, 4, 10, QChar(u'0')));
    const auto plan = [&](const ConditieNumar& c) {
        auto d = db();
        auto rs = d->openRecordset(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM ") + c.tabel + QStringLiteral(" WHERE ") + c.sql,
                                   c.params);
        QString text;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) text += rs->field(3).text() + u'\n';
        return text;
    };
    for (const char* stat : {"2 2 1", "1 1 1", "40 40 40"}) {
        SCOPED_TRACE(stat);
        {
            Unealta unealta(file(QStringLiteral("tarv7.mdb")));
            ASSERT_EQ(unealta.exec(QStringLiteral("UPDATE sqlite_stat1 SET stat = '%1' WHERE idx = 'TBVM_Numar'").arg(QLatin1String(stat))),
                      "");
        }
        dao::forgetFiles();
        auto d = db();
        // What SQLite makes of the bare condition: the whole table.
        EXPECT_FALSE(plan(NumarEgal(QString::fromUtf8("P-7/2024"))).contains(QStringLiteral("TBVM_Numar")));
        const QString p = plan(NumarEgal(*d, QString::fromUtf8("p-7/2024")));
        EXPECT_TRUE(p.contains(QStringLiteral("INDEX TBVM_Numar"))) << p.toStdString();
        ASSERT_EQ(CitireBuletin(*d, QStringLiteral("p-7/2024")).size(), 1u);
        EXPECT_TRUE(NumarExistent(*d, QStringLiteral("P-7/2024")));
        EXPECT_FALSE(NumarExistent(*d, QStringLiteral("P-7/2025")));
        // The search by the number, and a number picked in a search's list.
        const Interogare dupaNumar = ConditieInterogare(QStringLiteral("Numar"), QStringLiteral("p-7/2024"), QString());
        const Interogare ales = ConditieInterogare(QStringLiteral("Laborator"), kLaborator, QStringLiteral("P-7/2024"));
        for (const Interogare* q : {&dupaNumar, &ales}) {
            EXPECT_EQ(TabelNumere(*d, q->prinNumar), QStringLiteral("TBVM INDEXED BY TBVM_Numar"));
            EXPECT_EQ(Cautare(*d, *q).size(), 1u);
            EXPECT_EQ(CautareBuletine(*d, *q).linii.size(), 1u);
        }
    }
    // A save of the bulletin rewrites its header through the index.
    alege(2);
    w->GenerareBVM();
    salveaza(QString::fromUtf8("Ţară nouă 1"), QDate(2024, 3, 1));
    const std::vector<Rand> salvat = CitireBuletin(*db(), QString::fromUtf8("ţară NOUĂ 1"));
    ASSERT_EQ(salvat.size(), 1u);
    EXPECT_EQ(salvat[0].sef, QStringLiteral("Vasile Sef"));
    // Under an earlier version's index the number is compared on every line.
    indexAnterior(file(QStringLiteral("tarv7.mdb")));
    dao::forgetFiles();
    auto d = db();
    EXPECT_EQ(NumarEgal(*d, QStringLiteral("P-7/2024")).tabel, QStringLiteral("TBVM"));
    EXPECT_EQ(CitireBuletin(*d, QStringLiteral("p-7/2024")).size(), 1u);
}

// A number a tool wrote as bytes rather than as text: as a blob, it is found
// as the text its bytes spell (its key is that text's), so bulletin "A-1"
// shows all its lines and "Existent" lists it once; as bytes that are no
// UTF-8 (an overlong "a"), it is no letter, neither for the comparison nor
// for the key, so it is no line of "A-1", and "Existent" and a search's
// number list leave it out (its text as read would open nothing).
TEST_F(BulletinTest, ANumberAToolWroteAsABlobIsFoundAsItsTextAndBytesThatAreNoUtf8AreNoLetter) {
    const qint64 unu = linie(QStringLiteral("A-1"), QStringLiteral("M-0001"));
    const qint64 doi = linie(QStringLiteral("a-1"), QStringLiteral("M-0002"));
    {
        Unealta unealta(file(QStringLiteral("tarv7.mdb")));
        ASSERT_EQ(unealta.exec(QStringLiteral("INSERT INTO TBVM (Numar, Laborator, cod_intern) VALUES "
                                              "(X'412D31', 'Laborator presiune', 'M-0003'), "
                                              "(CAST(X'E081A12D31' AS TEXT), 'Laborator presiune', 'M-0004'), "
                                              "(X'422D32', 'Laborator presiune', 'M-0005')")),
                  "");
    }
    // A number that reads like a stored date stays the number it is.
    const qint64 data = linie(QStringLiteral("2024-03-15"), QStringLiteral("M-0006"));
    auto d = db();
    const qint64 blob = doi + 1, invalid = doi + 2;
    ASSERT_EQ(d->scalar(QStringLiteral("SELECT typeof(Numar) FROM TBVM WHERE Nr_crt = ?"), {blob}).toString(), "blob");
    const auto chei = [](const std::vector<Rand>& randuri) {
        QList<qint64> out;
        for (const Rand& r : randuri) out << r.nrCrt;
        return out;
    };
    EXPECT_EQ(chei(CitireBuletin(*d, QStringLiteral("A-1"))), (QList<qint64>{unu, doi, blob}));
    EXPECT_EQ(chei(CitireBuletin(*d, QStringLiteral("b-2"))), QList<qint64>{blob + 2});
    EXPECT_EQ(chei(Cautare(*d, ConditieInterogare(QStringLiteral("Numar"), QStringLiteral("A-1"), QString()))),
              (QList<qint64>{unu, doi, blob}));
    // "2024-03-15", "A-1" (its blob line too), "B-2"; the line whose number
    // is bytes that are no UTF-8 is left out (no bulletin opens by it), and
    // the user told once, however often the search runs.
    boxes().expectContaining(QStringLiteral("Unul dintre randurile gasite dupa cimpul Laborator are in cimpul Numar "
                                            "o valoare scrisa de alt program care nu este text"));
    for (int i = 0; i < 2; ++i) {
        const Gasite g = CautareBuletine(
            *d, ConditieInterogare(QStringLiteral("Laborator"), QStringLiteral("Laborator presiune"), QString()));
        EXPECT_EQ(g.numere, (QStringList{"2024-03-15", "A-1", "B-2"}));
        EXPECT_EQ(chei(g.linii), QList<qint64>{data});
    }
    EXPECT_TRUE(NumarExistent(*d, QStringLiteral("b-2")));
    EXPECT_FALSE(LinieDinBuletin(*d, invalid, QStringLiteral("A-1")));
    int omise = 0;
    EXPECT_EQ(NumereBuletine(*d, &omise), (QStringList{"A-1", "B-2", "2024-03-15"}));
    EXPECT_EQ(omise, 1);
    EXPECT_EQ(Unealta(file(QStringLiteral("tarv7.mdb"))).integritate(), "ok");
}



// In a UTF-16 file (either byte order, a tool's dump reloaded into a new
// file), a number a tool wrote as a blob is the text its bytes spell in the
// file's encoding, as the engine reads it as text: "Existent", the values
// of the field "Numar" and a search's number list give that text, never the
// raw bytes ("B\0/\0..."), and the bulletin opens by it, through the window
// as through the lookups; a blob of "A-1"'s text joins bulletin "A-1".
TEST_F(BulletinTest, ANumberAToolWroteAsABlobInAUtf16FileIsListedAndOpenedAsItsText) {
    const qint64 unu = linie(QStringLiteral("A-1"), QStringLiteral("M-0001"));
    const QString cale = file(QStringLiteral("tarv7.mdb"));
    const QByteArray utf8 = readFile(QStringLiteral("tarv7.mdb"));
    const QString b2 = QStringLiteral("B/2"), s3 = QString::fromUtf8("Ș-3/2024 O'Brien");
    for (const char* codare : {"UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(codare);
        const bool mare = QByteArray(codare) == "UTF-16be";
        const auto octeti = [mare](const QString& t) {
            QByteArray b;
            for (const QChar c : t) {
                const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
                b.append(mare ? hi : lo).append(mare ? lo : hi);
            }
            return "X'" + b.toHex() + "'";
        };
        QFile::remove(file(QStringLiteral("u.mdb")));
        copieInCodare(cale, file(QStringLiteral("u.mdb")), codare);
        QFile::remove(cale);
        ASSERT_TRUE(QFile::rename(file(QStringLiteral("u.mdb")), cale));
        // Another file in the database's place: a run of the program meets it afresh.
        dao::forgetFiles();
        Bara::RetineNumere(cale, std::nullopt, {});
        {
            Unealta unealta(cale);
            ASSERT_EQ(unealta.exec(QStringLiteral("INSERT INTO TBVM (Numar, Laborator, Autorizatie, cod_intern) VALUES "
                                                  "(%1, 'Laborator presiune', '1', 'M-0009'), "
                                                  "(%2, 'Laborator presiune', '1', 'M-0003'), "
                                                  "(%3, 'Laborator presiune', '1', 'M-0007')")
                                       .arg(QString::fromLatin1(octeti(b2)), QString::fromLatin1(octeti(s3)),
                                            QString::fromLatin1(octeti(QStringLiteral("a-1"))))),
                      "");
            ASSERT_EQ(unealta.rows(QStringLiteral("SELECT count(*) FROM TBVM WHERE typeof(Numar) = 'blob'")).front(),
                      QVariant(QStringLiteral("3")));
        }
        auto d = db();
        ASSERT_EQ(d->scalar(QStringLiteral("PRAGMA encoding")).toString(), QString::fromLatin1(codare));
        int omise = -1;
        EXPECT_EQ(NumereBuletine(*d, &omise), (QStringList{"A-1", b2, s3}));
        EXPECT_EQ(omise, 0);
        EXPECT_EQ(CitireBuletin(*d, QStringLiteral("b/2")).size(), 1u);
        EXPECT_EQ(CitireBuletin(*d, QString::fromUtf8("ş-3/2024 o'brien")).size(), 1u);
        EXPECT_EQ(CitireBuletin(*d, QStringLiteral("A-1")).size(), 2u);
        EXPECT_EQ(CautareBuletine(*d, ConditieInterogare(QStringLiteral("Laborator"), kLaborator, QString())).numere,
                  (QStringList{"A-1", b2, s3}));
        d.reset();

        // Through the window: "Existent" and the field's values list the
        // texts; picked, each opens its bulletin.
        Module3::InitInterogareBVM();
        EXPECT_EQ(activeBar().tool(QStringLiteral("403"))->list(), (QStringList{"A-1", b2, s3}));
        w->InterogareBVM(QStringLiteral("Numar"));
        EXPECT_EQ(activeBar().tool(QStringLiteral("404"))->list(), (QStringList{"A-1", b2, s3}));
        alege(2);
        w->BVMExistent(b2);
        ASSERT_TRUE(w->isLoaded());
        EXPECT_EQ(w->TabelBVM->Rows(), 3) << "its line, and the instrument appended";
        w->Iesire();
        w->InterogareBVMDupa(QStringLiteral("Numar"), s3);
        ASSERT_TRUE(w->isLoaded());
        EXPECT_EQ(w->txtNrBVM->text(), s3);
        EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).contains(QStringLiteral("M-0003")));
        w->Iesire();
        w->InterogareBVMDupa(QStringLiteral("Numar"), QStringLiteral("a-1"));
        EXPECT_EQ(w->CheiLinii.value(0), unu);
        EXPECT_EQ(w->TabelBVM->Rows(), 3);
        w->Iesire();
        activeBar().tool(QStringLiteral("403"))->clearList();
        EXPECT_EQ(Unealta(cale).integritate(), "ok");
        writeFile(QStringLiteral("tarv7.mdb"), utf8);
        dao::forgetFiles();
    }
}

// A file of an earlier version, whose index on the number that version kept
// in its own order under SQLite's name NOCASE, held by another program
// through start-up: start-up leaves it as it is; the first save and the
// first deletion of a line bring it over before they write, so neither
// fails as "malformed" through the old index, and the tool finds the file sound.
TEST_F(BulletinTest, AnEarlierIndexThatStartUpCouldNotReplaceIsReplacedBeforeTheFirstWriteOfALine) {
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    for (const char* n : {"ăla 1", "zeta", "Ţară 3", "b 4", "șapte", "ăla 1", "Îi 7", "t 8"}) linie(QString::fromUtf8(n), QStringLiteral("M-0001"));
    indexAnterior(baza);
    EXPECT_NE(Unealta(baza).integritate(), "ok");  // out of SQLite's order
    {
        HeldDatabase altProgram(baza);
        IndexareBazaDate(baza);
    }
    ASSERT_NE(Unealta(baza).rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBVM_Numar'")),
              std::vector<QVariant>{IndexNumere()});

    // The lookups read right as it stands.
    auto d = db();
    EXPECT_EQ(CitireBuletin(*d, QString::fromUtf8("ĂLA 1")).size(), 2u);
    // The first deletion of a line brings it over first.
    w->InterogareBVMDupa("Numar", QString::fromUtf8("ăla 1"));
    w->TabelBVM->setRow(1);
    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0001'?", vb::vbYes);
    boxes().expect("Inregistrarea a fost stearsa!");
    w->StergereLinieBVM();
    EXPECT_EQ(Unealta(baza).rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBVM_Numar'")),
              std::vector<QVariant>{IndexNumere()});
    EXPECT_EQ(CitireBuletin(*d, QString::fromUtf8("ĂLA 1")).size(), 1u);
    EXPECT_EQ(Unealta(baza).integritate(), "ok");
}

// The same file, brought over by the first save instead.
TEST_F(BulletinTest, AnEarlierIndexThatStartUpCouldNotReplaceIsReplacedByTheFirstSave) {
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    for (const char* n : {"ăla 1", "zeta", "Ţară 3", "b 4", "șapte"}) linie(QString::fromUtf8(n), QStringLiteral("M-0001"));
    indexAnterior(baza);
    {
        HeldDatabase altProgram(baza);
        IndexareBazaDate(baza);
    }
    alege(2);
    w->GenerareBVM();
    salveaza(QString::fromUtf8("ţară nouă"), QDate(2024, 3, 1));
    EXPECT_EQ(Unealta(baza).rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TBVM_Numar'")),
              std::vector<QVariant>{IndexNumere()});
    EXPECT_EQ(Unealta(baza).integritate(), "ok");
    EXPECT_EQ(CitireBuletin(*db(), QString::fromUtf8("ŢARĂ NOUĂ")).size(), 1u);
}
