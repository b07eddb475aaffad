// A laboratory's database for the benchmarks: a register of instruments over
// lookups of a realistic size, and years of documents (verification
// bulletins with their lines, calibration certificates, test reports,
// measurement bulletins), each document with a number of its own. Every text
// fills its column's declared size and carries Romanian letters (ă â î ș ț
// and the cedilla forms ş ţ), so that lists, grids and searches meet texts as
// long as the database accepts.
//
//   benchkit::Laborator m;                 // the sizes a large laboratory has
//   m.instrumente = 100000;
//   benchkit::umplereLaborator(path, m);   // path: a copy of the shipped tarv7.mdb
//
// The same sizes and seed give the same database, byte for byte.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <random>
#include <vector>

#include "benchsupport.h"

namespace benchkit {

// Sizes and seed for umplereLaborator. Each count is the number of rows written to its table.
// Bulletin, report and measurement lines are spread evenly over their numbers.
struct Laborator {
    int instrumente = 100000;
    int buletine = 40000;          // verification bulletins (TBVM numbers)
    int liniiBuletine = 200000;    // their lines, spread evenly
    int certificate = 20000;       // TBCE, one row each
    int beneficiari = 5;           // certificates share this many clients evenly
    int rapoarte = 20000;          // test reports (TBTestare numbers)
    int liniiRapoarte = 40000;
    int buletineMasurare = 20000;  // measurement bulletins (TBM2 numbers)
    int liniiMasurare = 20000;
    int laboratoare = 12;          // TIncadrari rows, each with an authorisation
    // The fixed date keeps the output reproducible: every document date and the year window come
    // from it, not from the clock.
    QDate azi = QDate(2025, 3, 17);  // the documents lie in the ten years before it
    unsigned seed = 42;
};

// A text of exactly `size` characters: `start`, then Romanian words with
// diacritics repeated to fill the rest. `start` comes first so that texts
// stay told apart by their beginning.
inline QString textPlin(const QString& start, int size) {
    // Every character here is in the Basic Multilingual Plane, so each takes one QString unit and
    // `size` counts what the eye counts.
    static const QString umplutura =
        QString::fromUtf8(" ăâîșț ş ţ măsurătoare înregistrată, verificată și ştampilată; ţară, oţel, "
                          "presiune, temperatură, umiditate, încercare, șubler, balanță");
    // A `start` longer than `size` is cut down to `size`, so the filler never shows. For example,
    // textPlin("SN-000007 ", 50) keeps those 10 characters and adds 40 of filler.
    QString t = start;
    while (t.size() < size) t += umplutura;
    t.truncate(size);
    return t;
}

// The number a document of year `an` carries: "<i>/<an>".
inline QString numarDocument(int i, int an) { return QStringLiteral("%1/%2").arg(i).arg(an); }

// Fills `path` (a copy of the shipped database: its starter rows stay) with
// the laboratory `m`.
inline void umplereLaborator(const QString& path, const Laborator& m) {
    sqlite3* db = nullptr;
    // sqlite3_open also creates a missing file, so a wrong path gives a database without the
    // shipped tables, and the first insert then ends the process through check.
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    // In DELETE mode the rollback journal is removed when the transaction ends, so only the
    // database file remains.
    exec(db, "PRAGMA journal_mode = DELETE");
    // One transaction wraps every insert down to the COMMIT at the end. check exits on any error,
    // so nothing is committed unless every row went in.
    exec(db, "BEGIN");
    // Every value below comes from this one generator in call order. Adding, removing or
    // reordering any pick() changes every value after it, which breaks the byte-for-byte repeat.
    std::mt19937 rng(m.seed);
    // Gives 1..count. A count of 0 divides by zero, so every count passed here must be at least 1.
    auto pick = [&](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)) + 1; };
    // bindText binds with SQLITE_TRANSIENT, so SQLite copies the text and the temporary UTF-8
    // buffer can be freed at once.
    const auto text = bindText;
    auto fill = [&](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
        fillRows(db, sql, count, bind);
    };
    auto iso = [](const QDate& d) { return d.toString(Qt::ISODate); };
    // Ten base names, picked by index modulo 10 both in the type fill and in numeTip.
    const QStringList tipuri = {QString::fromUtf8("Manometru"),  QString::fromUtf8("Termometru"),
                                QString::fromUtf8("Șubler"),     QString::fromUtf8("Micrometru"),
                                QString::fromUtf8("Balanță"),    QString::fromUtf8("Ampermetru"),
                                QString::fromUtf8("Voltmetru"),  QString::fromUtf8("Debitmetru"),
                                QString::fromUtf8("Higrometru"), QString::fromUtf8("Ţeavă etalon")};

    // ---- Lookups: row 1 of each is the shipped one.
    const int nTipuri = 400, nDep = 60, nUtil = 400, nFirme = 80, nVerif = 12, nClienti = 40;
    // Row i gets "<name> i" and the list position "i%9+1.i%7+1.i". For example, i = 10 gives
    // "Termometru 10" and "2.4.10".
    fill("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)", nTipuri, [&](sqlite3_stmt* st, int i) {
        text(st, 1, textPlin(QStringLiteral("%1 %2").arg(tipuri[i % 10]).arg(i), 50));
        text(st, 2, textPlin(QStringLiteral("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i), 50));
    });
    // numeTip-style reproduction: the TBVM lines rebuild these exact texts from lab - 1 instead of
    // looking them up.
    fill("INSERT INTO TIncadrari (Denumire, Autorizatie) VALUES (?, ?)", m.laboratoare, [&](sqlite3_stmt* st, int i) {
        text(st, 1, textPlin(QString::fromUtf8("Laborator %1 încercări").arg(i), 50));
        text(st, 2, textPlin(QStringLiteral("%1/2024 ").arg(100 + i), 50));
    });
    fill("INSERT INTO TDepartamente (Denumire) VALUES (?)", nDep,
         [&](sqlite3_stmt* st, int i) { text(st, 1, textPlin(QString::fromUtf8("Secția %1").arg(i), 50)); });
    fill("INSERT INTO TUtilizatori (Denumire) VALUES (?)", nUtil,
         [&](sqlite3_stmt* st, int i) { text(st, 1, textPlin(QStringLiteral("Atelier %1").arg(i), 50)); });
    // Writes i = 1..4, so luni[0] is never read. The register's own table at 313 treats interval 1
    // as 12 months and intervals 2..5 as these 3, 6, 24 and 36, in this order.
    fill("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)", 4, [&](sqlite3_stmt* st, int i) {
        static const int luni[] = {0, 3, 6, 24, 36};
        text(st, 1, textPlin(QStringLiteral("%1 luni").arg(luni[i]), 50));
        sqlite3_bind_int(st, 2, luni[i]);
    });
    fill("INSERT INTO [TFirme constructoare] (Denumire) VALUES (?)", nFirme,
         [&](sqlite3_stmt* st, int i) { text(st, 1, textPlin(QStringLiteral("Firma %1 SRL").arg(i), 50)); });
    fill("INSERT INTO TVerificatori (Denumire) VALUES (?)", nVerif, [&](sqlite3_stmt* st, int i) {
        text(st, 1, textPlin(QString::fromUtf8("Verificator %1 Ştefănescu").arg(i), 50));
    });
    fill("INSERT INTO TClienti (Denumire) VALUES (?)", nClienti,
         [&](sqlite3_stmt* st, int i) { text(st, 1, textPlin(QString::fromUtf8("Client %1 Ţăranu").arg(i), 50)); });

    // ---- The register. Type t (2 ..) is row t - 1 of the fill above.
    auto numeTip = [&](int t) { return textPlin(QStringLiteral("%1 %2").arg(tipuri[(t - 1) % 10]).arg(t - 1), 50); };
    // Likewise rebuilds that row's Poz_Lista, so documents carry the same list position as their
    // type.
    auto pozTip = [&](int t) {
        const int i = t - 1;
        return textPlin(QStringLiteral("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i), 50);
    };
    // The serial is zero-padded to six digits. For example, i = 7 gives "SN-000007 ". Indexes
    // above 999999 simply get more digits.
    auto serie = [](int i) { return textPlin(QStringLiteral("SN-%1 ").arg(i, 6, 10, QChar('0')), 50); };
    // Slot i holds instrument i's type and slot 0 is unused. Later documents read it, so their
    // type name and serial match the register row.
    std::vector<int> tipAparat(static_cast<size_t>(m.instrumente) + 1);
    // The register holds only generated rows, so instrument i here is the i-th row written below.
    exec(db, "DELETE FROM TAparate");
    fill("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, "
         "Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
         "Rezultat_verificare, Certificat_nr, Motiv_verificare_etalonare, Metoda_verificare_etalonare, "
         "Norma_verificare_etalonare, Valoare_verificare, Verificat_extern, Aparat_etalon, Etalon_folosit, "
         "Verificator, Reparator, Stare_aparat, Firme_constructoare, Ultima_reparatie, Defect_reparatie, "
         "Data_inregistrarii, Client, Model, Interval_verificare_etalonare_LO, Observatii) "
         "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,1,1,1,?,1,1,?,?,1,?,?,?,?,?,?,?,?,?)",
         m.instrumente, [&](sqlite3_stmt* st, int i) {
             // Months for interval ids 1..5, read both for the last-verification date and for the
             // _LO text.
             static const int luni[] = {12, 3, 6, 24, 36};
             const int interval = pick(5);
             // pick(900) - 200 spans -199..+700 days around azi, so some instruments are overdue.
             // For example, pick = 150 gives 2025-01-26, and with interval 4 (24 months) the last
             // verification is 2023-01-26.
             const QDate urmatoarea = m.azi.addDays(pick(900) - 200);
             const QDate ultima = urmatoarea.addMonths(-luni[interval - 1]);
             // pick(400) + 1 gives 2..401, the generated types, never the shipped row 1.
             const int tip = pick(nTipuri) + 1;  // the generated types, 2 and on
             tipAparat[static_cast<size_t>(i)] = tip;
             sqlite3_bind_int(st, 1, tip);
             text(st, 2, serie(i));
             sqlite3_bind_int(st, 3, 1990 + pick(34));
             text(st, 4, textPlin(QStringLiteral("0-%1 bar ").arg(pick(400)), 50));
             // The accuracy class is "0,k" or "1,k" with k from 1..9.
             text(st, 5, textPlin(QStringLiteral("%1,%2 ").arg(pick(2) - 1).arg(pick(9)), 50));
             // pick(laboratoare + 1) gives 1..13 with the defaults, so the shipped row 1 is also
             // used. The department, user, verifier, maker and client ids below follow the same
             // rule.
             sqlite3_bind_int(st, 6, pick(m.laboratoare + 1));
             sqlite3_bind_int(st, 7, pick(nDep + 1));
             sqlite3_bind_int(st, 8, pick(nUtil + 1));
             sqlite3_bind_int(st, 9, interval);
             text(st, 10, iso(ultima));
             text(st, 11, iso(urmatoarea));
             text(st, 12, textPlin(QStringLiteral("%1/%2 ").arg(pick(999)).arg(ultima.year()), 50));
             sqlite3_bind_int(st, 13, 50 + pick(500));
             text(st, 14, textPlin(QString::fromUtf8("Etalon ţară %1 ").arg(pick(40)), 50));
             sqlite3_bind_int(st, 15, pick(nVerif + 1));
             // About one instrument in ten gets state 2, the rest state 1.
             sqlite3_bind_int(st, 16, pick(10) == 1 ? 2 : 1);
             sqlite3_bind_int(st, 17, pick(nFirme + 1));
             text(st, 18, iso(QDate(2020, 1, 1).addDays(pick(1500))));
             text(st, 19, textPlin(QString::fromUtf8("Garnitură înlocuită %1 ").arg(pick(50)), 50));
             text(st, 20, iso(QDate(2015, 1, 1).addDays(pick(3000))));
             sqlite3_bind_int(st, 21, pick(nClienti + 1));
             text(st, 22, textPlin(QStringLiteral("MX-%1 ").arg(pick(2000)), 50));
             text(st, 23, textPlin(QStringLiteral("%1 luni ").arg(luni[interval - 1]), 50));
             text(st, 24, textPlin(QString::fromUtf8("Verificat în laboratorul secției %1, sigiliu aplicat").arg(i), 255));
         });
    // Any generated instrument, 1..instrumente. Documents may repeat an instrument or never use
    // one.
    auto instrument = [&]() { return pick(m.instrumente); };
    // The year of the i-th of `count` documents: the oldest ten years back.
    auto an = [&](int i, int count) { return m.azi.year() - 9 + static_cast<int>((static_cast<qint64>(i) - 1) * 10 / count); };
    // Picks a random day 0..364 into `year`. Days of the current year that fall after azi collapse
    // onto azi, so no document date lies in the future.
    auto ziDin = [&](int year) {
        const QDate d = QDate(year, 1, 1).addDays(pick(365) - 1);
        return d > m.azi ? m.azi : d;
    };

    // ---- Verification bulletins: each number's lines one after another.
    {
        // Lines per number. For example, 200000 / 40000 gives 5. With fewer lines than numbers it
        // is 1, and only the first liniiBuletine numbers are written.
        const int pe = std::max(1, m.liniiBuletine / std::max(1, m.buletine));
        int b = 0, rest = 0, lab = 1;
        QString numar;
        QDate data;
        fill("INSERT INTO TBVM (Numar, Laborator, Autorizatie, Data, Departament, Utilizator, Client, Buc, denumire, "
             "cod_intern, Interval, Clasa_precizie, Producator, NML, Etalon, Rezultat, Valabilitate, Cost, Sef, "
             "loc_verif, Verificator, Reprezentant, data_predare, Poz_Lista, Total, TVA, Total_general, "
             "Cost_total_cifre, CEC, Cont, BI, Valuta) "
             "VALUES (?,?,?,?,?,?,?,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?)",
             m.liniiBuletine, [&](sqlite3_stmt* st, int) {
                 // A new number starts when the previous one has used up its lines. Every line of
                 // one number shares its number, date and laboratory.
                 if (rest == 0) {
                     ++b;
                     // The last number gets the whole line count as its allowance, so it takes
                     // whatever remains. For example, 200003 lines leave 8 for number 40000.
                     rest = b == m.buletine ? m.liniiBuletine : pe;
                     const int y = an(b, m.buletine);
                     numar = numarDocument(b, y);
                     data = ziDin(y);
                     // Laboratories 2..13 are the generated rows, and lab - 1 below rebuilds the
                     // Denumire and Autorizatie that row lab - 1 of the fill wrote.
                     lab = pick(m.laboratoare) + 1;
                 }
                 --rest;
                 // Each line names a random instrument, and its type comes from tipAparat, so
                 // name, serial and list position agree with the register.
                 const int i = instrument();
                 const int tip = tipAparat[static_cast<size_t>(i)];
                 // One cost fills Cost, Total, Total_general and Cost_total_cifre. With TVA
                 // written as 0, all four agree.
                 const int cost = 50 + pick(500);
                 text(st, 1, numar);
                 text(st, 2, textPlin(QString::fromUtf8("Laborator %1 încercări").arg(lab - 1), 50));
                 text(st, 3, textPlin(QStringLiteral("%1/2024 ").arg(100 + lab - 1), 50));
                 text(st, 4, iso(data));
                 text(st, 5, textPlin(QString::fromUtf8("Secția %1").arg(pick(nDep)), 50));
                 text(st, 6, textPlin(QStringLiteral("Atelier %1").arg(pick(nUtil)), 50));
                 text(st, 7, textPlin(QString::fromUtf8("Client %1 Ţăranu").arg(pick(nClienti)), 50));
                 text(st, 8, numeTip(tip));
                 text(st, 9, serie(i));
                 text(st, 10, textPlin(QStringLiteral("0-%1 bar ").arg(pick(400)), 50));
                 text(st, 11, textPlin(QStringLiteral("1,%1 ").arg(pick(9)), 50));
                 text(st, 12, textPlin(QStringLiteral("Firma %1 SRL").arg(pick(nFirme)), 50));
                 text(st, 13, textPlin(QStringLiteral("NML 3-0%1-2005 ").arg(pick(9)), 50));
                 text(st, 14, textPlin(QString::fromUtf8("Etalon ţară %1 ").arg(pick(40)), 50));
                 // About one in ten is rejected. These two words are not padded to the column
                 // size.
                 text(st, 15, pick(10) == 1 ? QStringLiteral("Respins") : QStringLiteral("Admis"));
                 text(st, 16, textPlin(QStringLiteral("12 luni "), 50));
                 sqlite3_bind_int(st, 17, cost);
                 text(st, 18, textPlin(QString::fromUtf8("Şef laborator Ionescu %1 ").arg(lab), 50));
                 text(st, 19, textPlin(QString::fromUtf8("Hala %1, secția de încercări ").arg(pick(9)), 50));
                 text(st, 20, textPlin(QString::fromUtf8("Verificator %1 Ştefănescu").arg(pick(nVerif)), 50));
                 text(st, 21, textPlin(QString::fromUtf8("Reprezentant Ţîrlea %1 ").arg(pick(99)), 50));
                 // The handover date falls 1..10 days after the bulletin date, so it can pass azi.
                 text(st, 22, iso(data.addDays(pick(10))));
                 text(st, 23, pozTip(tip));
                 sqlite3_bind_int(st, 24, cost);
                 sqlite3_bind_int(st, 25, cost);
                 sqlite3_bind_int(st, 26, cost);
                 text(st, 27, textPlin(QStringLiteral("RO%1 ").arg(pick(99999)), 50));
                 text(st, 28, textPlin(QStringLiteral("RO49 AAAA 1B31 %1 ").arg(pick(9999)), 50));
                 text(st, 29, textPlin(QStringLiteral("AB %1 ").arg(pick(999999)), 50));
                 text(st, 30, textPlin(QStringLiteral("lei "), 50));
             });
    }

    // ---- Calibration certificates: one row each, the clients shared evenly.
    fill("INSERT INTO TBCE (Numar, Data, Obiect, Poz_Lista, Producator, Serie, Beneficiar, Comanda, Pagini, Metoda, "
         "Norma, Conditii, Etaloane, Rezultate, Incertitudine, Verificator, Responsabil, Rezultat_verificare) "
         "VALUES (?,?,?,?,?,?,?,?,2,?,?,?,?,?,?,?,?,?)",
         m.certificate, [&](sqlite3_stmt* st, int j) {
             // One random instrument per certificate. The number j/year follows an() like the
             // bulletins.
             const int i = instrument();
             const int tip = tipAparat[static_cast<size_t>(i)];
             const int y = an(j, m.certificate);
             text(st, 1, numarDocument(j, y));
             text(st, 2, iso(ziDin(y)));
             text(st, 3, textPlin(numeTip(tip), 100));
             text(st, 4, pozTip(tip));
             text(st, 5, textPlin(QStringLiteral("Firma %1 SRL").arg(pick(nFirme)), 100));
             text(st, 6, serie(i));
             // The clients cycle in number order. For example, with 5 clients, j = 6 goes back to
             // client 1. max(1, …) keeps a zero count from dividing by zero.
             text(st, 7, textPlin(QString::fromUtf8("Beneficiar %1 Ţăranu").arg((j - 1) % std::max(1, m.beneficiari) + 1), 100));
             text(st, 8, textPlin(QStringLiteral("Comanda %1 ").arg(pick(9999)), 50));
             text(st, 9, textPlin(QString::fromUtf8("Metoda comparării directe %1 ").arg(pick(20)), 100));
             text(st, 10, textPlin(QStringLiteral("NML 3-0%1-2005 ").arg(pick(9)), 100));
             // These long fields fill their larger declared sizes (400 and 800) with the same
             // filler.
             text(st, 11, textPlin(QString::fromUtf8("Temperatura 20 °C ± 2 °C, umiditate 45 %, presiune atmosferică "), 400));
             text(st, 12, textPlin(QString::fromUtf8("Etalon ţară %1, certificat %2; ").arg(pick(40)).arg(pick(999)), 400));
             text(st, 13, textPlin(QString::fromUtf8("Erori măsurate în %1 puncte ale domeniului: ").arg(pick(10)), 800));
             text(st, 14, textPlin(QString::fromUtf8("Incertitudinea extinsă U = %1 %, k = 2; ").arg(pick(9)), 400));
             text(st, 15, textPlin(QString::fromUtf8("Verificator %1 Ştefănescu").arg(pick(nVerif)), 50));
             text(st, 16, textPlin(QString::fromUtf8("Responsabil Ţîrlea %1 ").arg(pick(9)), 50));
             text(st, 17, pick(10) == 1 ? QStringLiteral("Respins") : QStringLiteral("Admis"));
         });

    // ---- Test reports and measurement bulletins: whole numbers, each
    // number's lines one after another.
    auto linii = [&](int numere, int randuri, const char* sql, const std::function<void(sqlite3_stmt*, int, int)>& bind) {
        // The same split as the verification bulletins: pe lines per number, with the last number
        // taking the rest.
        const int pe = std::max(1, randuri / std::max(1, numere));
        int nr = 0, rest = 0;
        fill(sql, randuri, [&](sqlite3_stmt* st, int) {
            if (rest == 0) {
                ++nr;
                rest = nr == numere ? randuri : pe;
            }
            --rest;
            // instrument() draws before bind's own picks, which is part of the fixed draw order.
            bind(st, nr, instrument());
        });
    };
    // dataRaport and raportCurent live outside the lambda so the date is drawn once per report
    // number and reused by its other lines.
    QDate dataRaport;
    int raportCurent = 0;
    linii(m.rapoarte, m.liniiRapoarte,
          "INSERT INTO TBTestare (Numar, Id_aparat, Data, Comanda, Aparat, Serie, Domeniu, Metoda, Rezultat, Etalon, "
          "Observatii) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
          [&](sqlite3_stmt* st, int nr, int i) {
              // raportCurent starts at 0 while numbers start at 1, so the first line always draws
              // a date.
              if (nr != raportCurent) {
                  raportCurent = nr;
                  dataRaport = ziDin(an(nr, m.rapoarte));
              }
              // Unlike TBVM and TBCE, the report number is written as a plain integer, not
              // "i/year" text.
              sqlite3_bind_int(st, 1, nr);
              sqlite3_bind_int(st, 2, i);
              text(st, 3, iso(dataRaport));
              text(st, 4, textPlin(QStringLiteral("Comanda %1 ").arg(pick(9999)), 50));
              text(st, 5, numeTip(tipAparat[static_cast<size_t>(i)]));
              text(st, 6, serie(i));
              text(st, 7, textPlin(QStringLiteral("0-%1 bar ").arg(pick(400)), 50));
              text(st, 8, textPlin(QString::fromUtf8("Metoda încercării %1 ").arg(pick(20)), 100));
              // About one report line in ten fails. Both texts are padded to 100.
              text(st, 9, textPlin(pick(10) == 1 ? QStringLiteral("Necorespunzator ") : QStringLiteral("Corespunde "), 100));
              text(st, 10, textPlin(QString::fromUtf8("Etalon ţară %1 ").arg(pick(40)), 100));
              text(st, 11, textPlin(QString::fromUtf8("Observaţii la încercarea %1: ").arg(nr), 255));
          });
    QDate dataBuletin;
    int buletinCurent = 0;
    // The measurement bulletins use the same per-number date scheme as the reports, with their own
    // counter.
    linii(m.buletineMasurare, m.liniiMasurare,
          "INSERT INTO TBM2 (Numar, Data, Obiect_masurat, Fabricatie, Tip, Serie, Caracteristici_obiect, Solicitant, "
          "Metoda_masurare, Etaloane_folosite, Valabilitate_etaloane, Observatii, Caracteristici, Valori_masurate, "
          "Rezultat_verificare, Valabilitate_verificare, Sef_laborator, Executant) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          [&](sqlite3_stmt* st, int nr, int i) {
              if (nr != buletinCurent) {
                  buletinCurent = nr;
                  dataBuletin = ziDin(an(nr, m.buletineMasurare));
              }
              sqlite3_bind_int(st, 1, nr);
              text(st, 2, iso(dataBuletin));
              text(st, 3, textPlin(numeTip(tipAparat[static_cast<size_t>(i)]), 100));
              text(st, 4, textPlin(QStringLiteral("Firma %1 SRL").arg(pick(nFirme)), 100));
              text(st, 5, textPlin(QStringLiteral("MX-%1 ").arg(pick(2000)), 50));
              text(st, 6, serie(i));
              text(st, 7, textPlin(QString::fromUtf8("Caracteristicile obiectului %1: ").arg(nr), 255));
              text(st, 8, textPlin(QString::fromUtf8("Solicitant %1 Ţăranu").arg(pick(nClienti)), 100));
              text(st, 9, textPlin(QString::fromUtf8("Metoda măsurării %1 ").arg(pick(20)), 255));
              text(st, 10, textPlin(QString::fromUtf8("Etaloane folosite: ţară %1 ").arg(pick(40)), 255));
              // The validity text uses the year after azi.
              text(st, 11, textPlin(QStringLiteral("Valabile pana la %1 ").arg(m.azi.year() + 1), 100));
              text(st, 12, textPlin(QString::fromUtf8("Observaţii %1: ").arg(nr), 255));
              text(st, 13, textPlin(QString::fromUtf8("Caracteristica %1 măsurată ").arg(pick(30)), 255));
              text(st, 14, textPlin(QString::fromUtf8("Valori măsurate %1,%2 ").arg(pick(99)).arg(pick(99)), 255));
              text(st, 15, textPlin(QStringLiteral("Corespunde "), 100));
              text(st, 16, textPlin(QStringLiteral("12 luni "), 100));
              text(st, 17, textPlin(QString::fromUtf8("Şef laborator Ionescu %1 ").arg(pick(9)), 50));
              text(st, 18, textPlin(QString::fromUtf8("Executant Ţîrlea %1 ").arg(pick(9)), 50));
          });
    // Until this COMMIT the database on disk still holds only its shipped content.
    exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace benchkit
