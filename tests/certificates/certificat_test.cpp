// The certificate row without the window: the checks of a save, storing,
// updating and deleting, and the searches of the certificate tools.
#include "certfixture.h"

#include "shell/globals.h"

namespace {

// A certificate that passes every check, so each case below can blank one field and expect exactly
// that field to be named.
ce::Certificat plin() {
    ce::Certificat c;
    c.Numar = QStringLiteral("12/2006");
    c.Data = QDate(2006, 3, 15);
    c.Obiect = QStringLiteral("Balanta 0-5 kg");
    c.PozLista = QStringLiteral("3.2.1");
    c.Producator = QStringLiteral("Metrotest SA");
    c.Serie = QStringLiteral("B-77");
    c.Beneficiar = QStringLiteral("Atelier mecanic");
    // The order number holds the placeholder text; the insert test reads it back stored as is.
    c.Comanda = ce::Introduceti;
    c.Pagini = QStringLiteral("1");
    c.Metoda = QString();
    c.Norma = QStringLiteral("NML 3-01-2005");
    // Conditii holds a CR LF pair; the insert test expects it back unchanged.
    c.Conditii = QStringLiteral("20 grade\r\n50% umiditate");
    c.Etaloane = QStringLiteral("Mase etalon");
    c.Rezultate = QStringLiteral("Conform");
    c.Incertitudine = QStringLiteral("0,1 g");
    c.Verificator = QStringLiteral("Ionescu Ion");
    c.Responsabil = QStringLiteral("Popescu Ana");
    c.RezultatVerificare = QStringLiteral("Admis");
    return c;
}

}  // namespace

TEST(CertificatChecks, FirstFailingBoxWithItsMessage) {
    struct Caz {
        // A pointer to member lets one loop blank any QString field of the filled certificate.
        QString ce::Certificat::*camp;
        QString valoare;
        ce::Caseta caseta;
        const char* mesaj;
    };
    // Pagini appears twice: empty and non-numeric text both give the same numeric message.
    const Caz cazuri[] = {
        {&ce::Certificat::Numar, "", ce::Caseta::Numar, "Completati numarul!"},
        {&ce::Certificat::Obiect, "", ce::Caseta::Obiect, "Completati obiectul!"},
        {&ce::Certificat::Serie, "", ce::Caseta::Serie, "Completati seria!"},
        {&ce::Certificat::Comanda, "", ce::Caseta::Comanda, "Completati comanda!"},
        {&ce::Certificat::Pagini, "", ce::Caseta::Pagini, "Completati numarul de pagini cu o valoare numerica!"},
        {&ce::Certificat::Pagini, "doua", ce::Caseta::Pagini, "Completati numarul de pagini cu o valoare numerica!"},
        {&ce::Certificat::Conditii, "", ce::Caseta::Conditii, "Completati conditiile!"},
        {&ce::Certificat::Etaloane, "", ce::Caseta::Etaloane, "Completati etaloanele!"},
        {&ce::Certificat::Rezultate, "", ce::Caseta::Rezultate, "Completati rezultatele!"},
        {&ce::Certificat::Incertitudine, "", ce::Caseta::Incertitudine, "Completati incertitudinea!"},
        {&ce::Certificat::Responsabil, "", ce::Caseta::Responsabil, "Completati responsabilul!"},
    };
    for (const Caz& caz : cazuri) {
        ce::Certificat c = plin();
        c.*caz.camp = caz.valoare;
        const ce::Verificare v = ce::VerificareCertificat(c);
        EXPECT_EQ(v.caseta, caz.caseta) << caz.mesaj;
        EXPECT_EQ(v.mesaj, QString::fromLatin1(caz.mesaj));
    }
    // Two empty boxes: the first in check order is named.
    ce::Certificat c = plin();
    // The clearing order does not matter; only the check order decides which box is named.
    c.Responsabil.clear();
    c.Serie.clear();
    EXPECT_EQ(ce::VerificareCertificat(c).caseta, ce::Caseta::Serie);
}

// Passes with placeholder text in Obiect, spaces alone in Responsabil, an empty producer and
// result, and no date, so none of these counts as missing.
TEST(CertificatChecks, PlaceholderBlanksAndEmptyListsPass) {
    ce::Certificat c = plin();
    c.Obiect = ce::Introduceti;
    c.Responsabil = QStringLiteral("   ");
    c.Producator.clear();
    c.RezultatVerificare.clear();
    c.Data = QDate();
    c.Pagini = QStringLiteral("2");
    EXPECT_TRUE(ce::VerificareCertificat(c).reusita());
}

// An empty subclass gives these tests their own suite name over the same fixture.
class CertificatRow : public CertificateTest {};

TEST_F(CertificatRow, InsertStoresEveryColumnAndRefusesAnyNumberAlreadyStored) {
    auto d = db();
    qint64 id = -1;
    // The new IdCE comes back through the pointer; the refused inserts below pass nullptr and get
    // no key.
    ASSERT_EQ(ce::Inserare(*d, plin(), &id), ce::Salvare::Salvat);
    auto rs = d->openRecordset(QStringLiteral("SELECT * FROM TBCE WHERE IdCE = ?"), {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(QStringLiteral("Numar")).text(), QStringLiteral("12/2006"));
    EXPECT_EQ(rs->field(QStringLiteral("Data")).value().toDate(), QDate(2006, 3, 15));
    EXPECT_EQ(rs->field(QStringLiteral("Poz_Lista")).text(), QStringLiteral("3.2.1"));
    EXPECT_EQ(rs->field(QStringLiteral("Comanda")).text(), ce::Introduceti);
    EXPECT_EQ(rs->field(QStringLiteral("Pagini")).value().toInt(), 1);
    EXPECT_EQ(rs->field(QStringLiteral("Metoda")).text(), QString());
    EXPECT_EQ(rs->field(QStringLiteral("Conditii")).text(), QStringLiteral("20 grade\r\n50% umiditate"));
    EXPECT_EQ(rs->field(QStringLiteral("Rezultat_verificare")).text(), QStringLiteral("Admis"));

    // The same number in another year and another letter case is refused; nothing is added.
    ce::Certificat alt = plin();
    alt.Numar = QStringLiteral("12/2006");
    alt.Data = QDate(2007, 1, 2);
    // Refused although the date differs: the duplicate check looks at the number alone.
    EXPECT_EQ(ce::Inserare(*d, alt, nullptr), ce::Salvare::NumarExistent);
    certificat(QStringLiteral("A-1"), QStringLiteral("x"), QDate(2024, 1, 1));
    alt.Numar = QStringLiteral("a-1");
    // "a-1" is refused because "A-1" is stored, so numbers are compared without regard to case.
    EXPECT_EQ(ce::Inserare(*d, alt, nullptr), ce::Salvare::NumarExistent);
    EXPECT_EQ(coloana(QStringLiteral("Numar")), (QStringList{"12/2006", "A-1"}));
}

TEST_F(CertificatRow, UpdateRewritesOnlyItsOwnRowKeepingNumberAndListPosition) {
    const qint64 primul = certificat(QStringLiteral("5"), QStringLiteral("vechi"), QDate(2023, 5, 5));
    const qint64 alDoilea = certificat(QStringLiteral("5"), QStringLiteral("vechi"), QDate(2024, 5, 5));
    auto d = db();
    ce::Certificat c = plin();
    c.Numar = QStringLiteral("5");
    // Set on purpose: the Poz_Lista column read below stays 9.9 for both rows, so the update does
    // not write the list position.
    c.PozLista = QStringLiteral("1.1");
    c.Obiect = QStringLiteral("nou");
    c.Pagini = QStringLiteral("3");
    // Accepted although the other row also holds "5": the row's own unchanged number does not
    // count as a duplicate.
    ASSERT_EQ(ce::Actualizare(*d, alDoilea, c), ce::Salvare::Salvat);
    EXPECT_EQ(coloana(QStringLiteral("Obiect")), (QStringList{"vechi", "nou"}));
    EXPECT_EQ(coloana(QStringLiteral("Poz_Lista")), (QStringList{"9.9", "9.9"}));
    EXPECT_EQ(coloana(QStringLiteral("Pagini")), (QStringList{"1", "3"}));
    EXPECT_EQ(coloana(QStringLiteral("IdCE")),
              (QStringList{QString::number(primul), QString::number(alDoilea)}));

    // A number typed anew is written when free, refused when another row holds it.
    c.Numar = QStringLiteral("6");
    ASSERT_EQ(ce::Actualizare(*d, alDoilea, c), ce::Salvare::Salvat);
    EXPECT_EQ(coloana(QStringLiteral("Numar")), (QStringList{"5", "6"}));
    c.Numar = QStringLiteral("5");
    c.Obiect = QStringLiteral("nu se scrie");
    // Now "5" is new for this row and the first row holds it, so the save is refused and Obiect
    // keeps "nou".
    EXPECT_EQ(ce::Actualizare(*d, alDoilea, c), ce::Salvare::NumarExistent);
    EXPECT_EQ(coloana(QStringLiteral("Obiect")), (QStringList{"vechi", "nou"}));

    // A row removed elsewhere is reported, not rewritten.
    ce::Stergere(*d, alDoilea);
    // The row is gone, so the update reports it instead of writing a new row; only the first row
    // is left.
    EXPECT_EQ(ce::Actualizare(*d, alDoilea, c), ce::Salvare::Disparut);
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"5"});
}

TEST_F(CertificatRow, TextLongerThanItsColumnWritesNothing) {
    auto d = db();
    ce::Certificat c = plin();
    // 101 characters, which this test takes to be more than Obiect holds; the insert throws and
    // leaves the table empty.
    c.Obiect = QString(101, QLatin1Char('x'));
    EXPECT_THROW(ce::Inserare(*d, c, nullptr), dao::Error);
    EXPECT_TRUE(coloana(QStringLiteral("Numar")).isEmpty());
}

TEST_F(CertificatRow, DeleteFindsTheFirstRowOfNumberAndSeriesWithQuotesAsText) {
    const qint64 unu = certificat(QStringLiteral("7"), QStringLiteral("a"), QDate(2024, 1, 1), QStringLiteral("X"));
    const qint64 doi = certificat(QStringLiteral("7"), QStringLiteral("b"), QDate(2024, 1, 1), QStringLiteral("O'Brien"));
    const qint64 trei = certificat(QStringLiteral("7"), QStringLiteral("c"), QDate(2024, 1, 1), QStringLiteral("O'Brien"));
    auto d = db();
    // The series matches without regard to case and its quote is plain text; of the two matching
    // rows, the earlier (doi) is returned.
    EXPECT_EQ(ce::CautareStergere(*d, QStringLiteral("7"), QStringLiteral("o'brien")), doi);
    // Quote tricks in the number match nothing, so the result is -1.
    EXPECT_EQ(ce::CautareStergere(*d, QStringLiteral("7' OR '1'='1"), QStringLiteral("X")), -1);
    // The certificate the window shows goes, while it still bears the number and series;
    // one that no longer does gives way to the first row that does.
    EXPECT_EQ(ce::CautareStergere(*d, QStringLiteral("7"), QStringLiteral("O'Brien"), trei), trei);
    // The row passed in (unu, series "X") no longer matches, so the first matching row, doi, is
    // returned instead.
    EXPECT_EQ(ce::CautareStergere(*d, QStringLiteral("7"), QStringLiteral("O'Brien"), unu), doi);
    // With no row of number 8, the row passed in is ignored and the result is -1.
    EXPECT_EQ(ce::CautareStergere(*d, QStringLiteral("8"), QStringLiteral("O'Brien"), trei), -1);
    ce::Stergere(*d, doi);
    EXPECT_EQ(coloana(QStringLiteral("Obiect")), (QStringList{"a", "c"}));
}

class CertificatSearch : public CertificateTest {};

TEST_F(CertificatSearch, ValueListsHoldEveryStoredValueOnceDatesWithDashes) {
    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15));
    certificat(QStringLiteral("13/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15));
    certificat(QStringLiteral("14/2006"), QStringLiteral("Manometru"), QDate(2006, 4, 1));
    // This row has no object and no date, so it adds nothing to those two lists but one more
    // number.
    db()->execute(QStringLiteral("INSERT INTO TBCE (Numar) VALUES ('15/2006')"));  // no object, no date
    auto d = db();
    QStringList obiecte = ce::ValoriCamp(*d, QStringLiteral("Obiect"));
    obiecte.sort();
    EXPECT_EQ(obiecte, (QStringList{"Balanta", "Manometru"}));
    QStringList date = ce::ValoriCamp(*d, QStringLiteral("Data"));
    date.sort();
    // Dates come as dd-MM-yyyy text; the string sort puts 01-04 before 15-03.
    EXPECT_EQ(date, (QStringList{"01-04-2006", "15-03-2006"}));
    EXPECT_EQ(ce::ValoriCamp(*d, QStringLiteral("Numar")).size(), 4);
    // A field name that is not a plain column gives an empty list, not an error.
    EXPECT_TRUE(ce::ValoriCamp(*d, QStringLiteral("Obiect FROM TBCE; DROP TABLE TBCE; --")).isEmpty());
}

TEST_F(CertificatSearch, RowsInStorageOrderFirstShownNumbersPerRun) {
    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15));
    const qint64 treisprezece = certificat(QStringLiteral("13/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 16));
    auto d = db();
    // The value matches without regard to case; an empty last argument shows the first row found,
    // and `numere` lists the numbers in storage order.
    ce::Cautare r = ce::CautareCertificate(*d, QStringLiteral("Obiect"), QStringLiteral("balanta"), QString());
    ASSERT_TRUE(r.gasit);
    EXPECT_EQ(r.afisat.c.Numar, QStringLiteral("12/2006"));
    EXPECT_EQ(r.numere, (QStringList{"12/2006", "13/2006"}));

    // A number in the last argument picks which row is shown, here the second one by its date.
    r = ce::CautareCertificate(*d, QStringLiteral("Obiect"), QStringLiteral("Balanta"), QStringLiteral("13/2006"));
    ASSERT_TRUE(r.gasit);
    EXPECT_EQ(r.afisat.id, treisprezece);
    EXPECT_EQ(r.afisat.c.Data, QDate(2006, 3, 16));

    // Numbers 5, 7, 5: the first 5 shown, each run listed.
    certificat(QStringLiteral("5"), QStringLiteral("Termometru"), QDate(2024, 1, 1));
    certificat(QStringLiteral("7"), QStringLiteral("Termometru"), QDate(2024, 1, 2));
    certificat(QStringLiteral("5"), QStringLiteral("Termometru"), QDate(2024, 1, 3));
    r = ce::CautareCertificate(*d, QStringLiteral("Obiect"), QStringLiteral("Termometru"), QString());
    // Equal numbers collapse only when next to each other, so 5, 7, 5 stays three entries.
    EXPECT_EQ(r.numere, (QStringList{"5", "7", "5"}));
    EXPECT_EQ(r.afisat.c.Data, QDate(2024, 1, 1));

    // Neighbouring rows of the first number: the last of them is shown.
    certificat(QStringLiteral("9"), QStringLiteral("Subler"), QDate(2024, 2, 1));
    certificat(QStringLiteral("9"), QStringLiteral("Subler"), QDate(2024, 2, 2));
    r = ce::CautareCertificate(*d, QStringLiteral("Obiect"), QStringLiteral("Subler"), QString());
    EXPECT_EQ(r.numere, QStringList{"9"});
    EXPECT_EQ(r.afisat.c.Data, QDate(2024, 2, 2));
}

TEST_F(CertificatSearch, DatesTextsAndRefusedValuesFindWhatTheyMean) {
    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15));
    certificat(QStringLiteral("O'1"), QStringLiteral("Cheie 'dinamometrica'"), QDate(2006, 3, 15));
    auto d = db();
    struct Caz {
        const char* camp;
        const char* valoare;
        QStringList numere;
    };
    // A date with dashes or dots finds the same rows; an impossible date or plain text finds none;
    // quotes in values are matched as text.
    const Caz cazuri[] = {
        {"Data", "15-03-2006", {"12/2006", "O'1"}},
        {"Data", "15.03.2006", {"12/2006", "O'1"}},
        {"Data", "31-02-2006", {}},
        {"Data", "ieri", {}},
        {"Obiect", "Cheie 'dinamometrica'", {"O'1"}},
        {"Numar", "O'1", {"O'1"}},
        {"Numar", "x' OR '1'='1", {}},
        {"Laborator", "Balanta", {}},  // a field of the bulletins, not of TBCE
        {"Obiect", "Termometru", {}},
    };
    for (const Caz& caz : cazuri) {
        const ce::Cautare r =
            ce::CautareCertificate(*d, QString::fromLatin1(caz.camp), QString::fromLatin1(caz.valoare), QString());
        // `gasit` is true exactly when some numbers are listed.
        EXPECT_EQ(r.gasit, !caz.numere.isEmpty()) << caz.camp << " " << caz.valoare;
        EXPECT_EQ(r.numere, caz.numere) << caz.camp << " " << caz.valoare;
    }
    // None of the searches, including the quote tricks, removed a row.
    EXPECT_EQ(coloana(QStringLiteral("Numar")).size(), 2);
}
