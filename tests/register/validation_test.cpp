// Module2.ValidareDate: every rule with its message, in order, and the
// editor left open with nothing stored.
#include <QComboBox>
#include <QLineEdit>

#include "editorfixture.h"
#include "register/validation.h"

using namespace editor;

namespace {
// Message for a field that must hold 1 to 50 characters: an empty value and one of 51 characters
// both produce it, with the field's caption in the quotes.
QString lungime(const char* camp) {
    return QStringLiteral("Atentie: campul '%1' nu poate avea lungime zero sau mai mare de 50 caractere!")
        .arg(QString::fromLatin1(camp));
}
// Message for a field with only an upper bound, which names the size too: preaLung("Observatii",
// 255) ends in "mai mare de 255 caractere!".
QString preaLung(const char* camp, int marime) {
    return QStringLiteral("Atentie: campul '%1' nu poate avea lungime mai mare de %2 caractere!")
        .arg(QString::fromLatin1(camp))
        .arg(marime);
}
}  // namespace

// Each case starts from a fresh copy of the open editor's values and changes one control, so a
// value that fails cannot carry into the next case.
TEST_F(EditorTest, EveryInstrumentRuleShowsItsOwnMessage) {
    // One control of the instrument editor, the text put into it, and the box that text must
    // raise.
    struct Caz {
        int control;
        QString valoare;
        QString mesaj;  // empty: passes
    };
    const QString data = QStringLiteral("Atentie: campul '%1' trebuie sa contina o data calendaristica!");
    const QString numeric = QStringLiteral("Atentie: campul '%1' trebuie sa contina o valoare numerica!");
    // Traced edge cases: 31.02.2024 is no calendar date, while 29.02.2024 is one because 2024 is a
    // leap year; 50 x's pass and 51 fail; a single space passes, so spaces count toward the
    // length; "12,5" is numeric with a comma; an empty Model meets no rule; Observatii allows 255
    // characters and reports 300 with its size.
    const Caz cazuri[] = {
        {cUltimaVerificare, QString(), data.arg(QStringLiteral("Ultima verificare"))},
        {cUltimaVerificare, QStringLiteral("31.02.2024"), data.arg(QStringLiteral("Ultima verificare"))},
        {cUltimaVerificare, QStringLiteral("29.02.2024"), QString()},
        {cUrmatoareaVerificare, QStringLiteral("abc"), data.arg(QStringLiteral("Urmatoarea verificare"))},
        {cAnFabricatie, QString(), numeric.arg(QStringLiteral("Anul fabricatiei"))},
        {cAnFabricatie, QStringLiteral("doi mii"), numeric.arg(QStringLiteral("Anul fabricatiei"))},
        {cCertificat, QString(), lungime("Numar certificat")},
        {cCertificat, QString(50, QLatin1Char('x')), QString()},
        {cCertificat, QString(51, QLatin1Char('x')), lungime("Numar certificat")},
        {cCertificat, QStringLiteral(" "), QString()},
        {cClasa, QString(), lungime("Clasa de precizie")},
        {cValoare, QString(), numeric.arg(QStringLiteral("Pret verificare"))},
        {cValoare, QStringLiteral("12,5"), QString()},
        {cDomeniu, QString(51, QLatin1Char('d')), lungime("Domeniu")},
        {cEtalonFolosit, QString(), lungime("Etalonat cu")},
        {cDefect, QString(), lungime("Defect, reparatie")},
        {cModel, QString(), QString()},
        {cObservatii, QString(255, QLatin1Char('o')), QString()},
        {cObservatii, QString(300, QLatin1Char('o')), preaLung("Observatii", 255)},
    };
    auto e = editor(QStringLiteral("&Aparate"), 1);
    for (const Caz& c : cazuri) {
        Valori v = e->valori();
        v.cbo[c.control] = c.valoare;
        // Only a failing case announces a message; a passing case expects no box.
        if (!c.mesaj.isEmpty()) boxes().expect(c.mesaj);
        // ValidareDate answers true exactly when no message is expected; the streamed control
        // index and value name the case that broke.
        EXPECT_EQ(ValidareDate(v), c.mesaj.isEmpty()) << c.control << " '" << c.valoare.toStdString() << "'";
        // Whatever box a case raised must be a critical box with the program's operating-error
        // title.
        for (const MsgBoxCall& b : boxes().shown()) {
            EXPECT_EQ(b.title, QStringLiteral("Eroare operare..."));
            EXPECT_EQ(b.icon(), vb::vbCritical);
        }
        // Clearing between cases keeps one case's boxes out of the next case's checks.
        boxes().clear();
    }
}

TEST_F(EditorTest, SeriesIsUniqueWithinItsType) {
    const QString serie = QStringLiteral("Atentie: campul 'Serie' trebuie sa contina o valoare unica!");
    // Stores another instrument with series O'Neil-2 and returns its key, which the Modify
    // editor's record is checked against below.
    const qint64 k2 = copieAparat(QStringLiteral("O'Neil-2"));
    // A second type to try the same series under; the type combo lists it as "Termometru#4.1",
    // name and Poz_Lista joined by '#'.
    insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Termometru', '4.1')"));

    // Add: the copy of the selected instrument repeats its series and type.
    auto a = editor(QStringLiteral("&Aparate"), 0, 2);
    boxes().expect(serie);
    EXPECT_FALSE(ValidareDate(a->valori()));
    alege(a->cboAparat(cTip), QStringLiteral("Termometru#4.1"));
    EXPECT_TRUE(ValidareDate(a->valori())) << "the same series under another type";

    // Modify: unchanged passes, another instrument's series and type does not.
    ModOperare = 1;
    reg->selectRow(2);
    auto m = editor(QStringLiteral("&Aparate"), 1, 2);
    ASSERT_EQ(IdInregistrareCurenta, k2);
    // An unchanged record passes: its own series does not count as a duplicate of itself.
    EXPECT_TRUE(ValidareDate(m->valori()));
    m->cboAparat(cSerie)->setEditText(QStringLiteral("m-0001"));  // the engine ignores letter case
    boxes().expect(serie);
    EXPECT_FALSE(ValidareDate(m->valori()));

    // Delete mode checks nothing of the series.
    ModOperare = 3;
    EXPECT_TRUE(ValidareDate(m->valori()));

    // No length rule: an empty series passes until another of its type has one.
    ModOperare = 0;
    // gol keeps the Add editor's values with the series cleared. It was copied before Manometru is
    // chosen, so only the type key is carried over from the editor afterwards.
    Valori gol = a->valori();
    gol.cbo[cSerie].clear();
    alege(a->cboAparat(cTip), QStringLiteral("Manometru#2.1.1"));
    gol.cheie[cTip] = a->valori().cheie[cTip];
    EXPECT_TRUE(ValidareDate(gol));
    // Stores an instrument with an empty series, so gol's empty series now collides within its
    // type.
    copieAparat(QString());
    boxes().expect(serie);
    EXPECT_FALSE(ValidareDate(gol));
}

// The save runs every rule before stopping. It shows four boxes in field order, the table keeps
// its two rows, the dialog result stays 0, and the emptied Domeniu text is left for the user to
// correct.
TEST_F(EditorTest, OneSaveShowsEveryFailingFieldAndStoresNothing) {
    copieAparat(QStringLiteral("A-2"));
    auto e = editor(QStringLiteral("&Aparate"), 0, 2);
    e->cboAparat(cDomeniu)->setEditText(QString());
    e->cboAparat(cEtalonFolosit)->setEditText(QString());
    e->cboAparat(cDefect)->setEditText(QString());
    boxes()
        .expect(QStringLiteral("Atentie: campul 'Serie' trebuie sa contina o valoare unica!"))
        .expect(lungime("Domeniu"))
        .expect(lungime("Etalonat cu"))
        .expect(lungime("Defect, reparatie"));
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 2);
    EXPECT_EQ(e->result(), 0);
    EXPECT_EQ(e->cboAparat(cDomeniu)->currentText(), QString());
}

TEST_F(EditorTest, LookupRules) {
    struct Caz {
        const char* registru;
        QString denumire;
        QString aDoua;
        QStringList mesaje;
    };
    const QString luni0 = QStringLiteral("Atentie: campurile 'Denumire' si 'Numar luni' nu pot avea lungime zero!");
    const QString luniNr = QStringLiteral("Atentie: campul 'Numar luni' necesita valori numerice!");
    // Tipuri reports each empty column separately, so both empty give two boxes. Interval
    // verificare reports either empty column in one combined box and a non-numeric month count in
    // another, and caps its name at 50. "PRODUCTIE" is refused against the shipped Productie, so
    // the name comparison ignores letter case. An apostrophe in a client name passes.
    const Caz cazuri[] = {
        {"&Tipuri", QString(), QString(), {lungime("Denumire"), lungime("Poz_Lista")}},
        {"&Tipuri", QStringLiteral("Manometru"), QString(51, QLatin1Char('p')), {lungime("Poz_Lista")}},
        {"&Tipuri", QStringLiteral("Manometru"), QStringLiteral("2.1.1"), {}},  // types may repeat
        {"Inter&val verificare", QStringLiteral("x"), QString(), {luni0}},
        {"Inter&val verificare", QString(), QStringLiteral("abc"), {luni0}},
        {"Inter&val verificare", QStringLiteral("x"), QStringLiteral("abc"), {luniNr}},
        {"Inter&val verificare", QString(50, QLatin1Char('i')), QStringLiteral("12"), {}},
        {"Inter&val verificare", QString(80, QLatin1Char('i')), QStringLiteral("12"), {preaLung("Denumire", 50)}},
        {"&Departamente", QString(51, QLatin1Char('d')), QString(), {lungime("Denumire")}},
        {"&Departamente", QString(), QString(), {lungime("Denumire")}},
        {"&Departamente", QStringLiteral("PRODUCTIE"), QString(),
         {QStringLiteral("Exista deja o inregistrare cu denumirea 'PRODUCTIE'!")}},
        {"&Clienti", QStringLiteral("Client d'Or"), QString(), {}},
    };
    for (const Caz& c : cazuri) {
        auto e = editor(QString::fromLatin1(c.registru), 0);
        Valori v = e->valori();
        v.txt[0] = c.denumire;
        v.txt[1] = c.aDoua;
        for (const QString& m : c.mesaje) boxes().expect(m);
        EXPECT_EQ(ValidareDate(v), c.mesaje.isEmpty()) << c.registru << " '" << c.denumire.toStdString() << "'";
        // The number of boxes must equal the number of messages, so a rule that fires twice or
        // stops early shows here.
        EXPECT_EQ(boxes().shown().size(), static_cast<size_t>(c.mesaje.size())) << c.registru;
        boxes().clear();
    }
    // A table with no rules of its own is refused even with empty values.
    TabelCurent = QStringLiteral("TNecunoscut");
    EXPECT_FALSE(ValidareDate(Valori{}));
}

TEST_F(EditorTest, ATextLongerThanItsColumnIsNamedByItsCaptionAndSizeAndNothingIsStored) {
    // Texts at and beyond their declared sizes, Romanian letters counting
    // one character each; the fields without a rule of their own included.
    const QString litere = QStringLiteral("ăâîșțşţ");
    struct Caz {
        int control;
        QString valoare;
        QString mesaj;  // empty: passes
    };
    const Caz cazuri[] = {
        {cSerie, QString(50, u'S'), QString()},
        {cSerie, QString(44, u'S') + litere, preaLung("Serie", 50)},
        {cModel, QString(51, u'M'), preaLung("Model", 50)},
        {cIntervalLO, QString(51, u'L'), preaLung("Interval ver/et LO", 50)},
        {cObservatii, QString(249, u'o') + litere, preaLung("Observatii", 255)},
        {cObservatii, QString(248, u'o') + litere, QString()},
    };
    auto e = editor(QStringLiteral("&Aparate"), 1);
    for (const Caz& c : cazuri) {
        Valori v = e->valori();
        v.cbo[c.control] = c.valoare;
        if (!c.mesaj.isEmpty()) boxes().expect(c.mesaj);
        EXPECT_EQ(ValidareDate(v), c.mesaj.isEmpty()) << c.control << " " << c.valoare.size();
        boxes().clear();
    }

    // The lookup registers: the columns after the name too.
    auto inc = editor(QStringLiteral("&Incadrari"), 0);
    Valori v = inc->valori();
    v.txt[0] = QStringLiteral("Laborator presiune");
    // The second column of Incadrari is captioned Autorizatie and capped at 50, so 51 sevens fail.
    v.txt[1] = QString(51, u'7');
    boxes().expect(preaLung("Autorizatie", 50));
    EXPECT_FALSE(ValidareDate(v));
    boxes().clear();

    // A save that meets several long texts shows one box each, in the
    // editor's order, then stores nothing: no message of the engine.
    copieAparat(QStringLiteral("A-2"));
    ModOperare = 1;
    auto m = editor(QStringLiteral("&Aparate"), 1, 2);
    // The stored Model is read by key before the save, to show afterwards that nothing was
    // written.
    const QString inainte = scalar(QStringLiteral("select Model from TAparate where Nr_crt = ?"), {QVariant::fromValue<qlonglong>(IdInregistrareCurenta)}).toString();
    m->cboAparat(cSerie)->setEditText(QString(60, u's'));
    m->cboAparat(cModel)->setEditText(QString(60, u'm'));
    m->cboAparat(cObservatii)->setEditText(QString(256, u'o'));
    boxes().expect(preaLung("Serie", 50)).expect(preaLung("Model", 50)).expect(preaLung("Observatii", 255));
    m->ButtonClick(9);
    // Exactly three boxes are shown: none comes from the database after the rules fail.
    EXPECT_EQ(boxes().shown().size(), 3u);
    EXPECT_EQ(scalar(QStringLiteral("select Model from TAparate where Nr_crt = ?"), {QVariant::fromValue<qlonglong>(IdInregistrareCurenta)}).toString(), inainte);
}
