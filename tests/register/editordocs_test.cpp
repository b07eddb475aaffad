// The next verification date of the editor, and the documents it records
// from the instrument it modifies.
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>

#include "editorfixture.h"
#include "register/editordocs.h"

using namespace editor;

namespace {
// The confirmation text the fixture's message box queue must see before ButtonClick(9) saves
// changes to the open record; each save in these tests answers it with vbYes.
const QString IntrebareModificare = QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?");
// Builds the exact question shown before a document is generated: a fixed prefix, a CRLF line
// break, then the document's name, so each document test can queue the matching text.
QString intrebare(const char* document) {
    return QStringLiteral("Sinteti sigur ca salvati datele intr-un\r\n") + QString::fromLatin1(document);
}
}  // namespace

// Adding an interval to the last verification date must land on the last valid day when the target
// month is shorter: 31.01.2024 plus 1 month gives 29.02.2024, the same in 2023 gives 28.02.2023,
// and 30.11.2023 plus 3 months gives 29.02.2024.
TEST_F(EditorTest, NextVerificationIsClampedToTheEndOfTheMonth) {
    struct Caz {
        QDate ultima;
        int luni;
        const char* urmatoarea;
    };
    const Caz cazuri[] = {
        {QDate(2024, 1, 31), 1, "29.02.2024"}, {QDate(2023, 1, 31), 1, "28.02.2023"},
        {QDate(2024, 3, 31), 1, "30.04.2024"}, {QDate(2023, 11, 30), 3, "29.02.2024"},
        {QDate(2024, 2, 29), 12, "28.02.2025"}, {QDate(2024, 1, 15), 24, "15.01.2026"},
    };
    // One interval row is inserted per case, so the 1-month name appears three times; the test
    // picks intervals by their text only.
    for (const Caz& c : cazuri)
        insert(QStringLiteral("insert into [TInterval verificare] (Denumire, [Numar luni]) values (?, ?)"),
               {QStringLiteral("%1 luni").arg(c.luni), c.luni});
    // Mode 1 of the instruments editor, on the record whose stored dates are 15.01.2024 and
    // 15.01.2025.
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // Loading never changes the two stored dates.
    EXPECT_EQ(e->cboAparat(cUltimaVerificare)->currentText(), QStringLiteral("15.01.2024"));
    EXPECT_EQ(e->cboAparat(cUrmatoareaVerificare)->currentText(), QStringLiteral("15.01.2025"));
    // Picker 0 belongs to the last-verification field and starts from its stored date.
    EXPECT_EQ(e->DTP(0)->date(), QDate(2024, 1, 15));

    for (const Caz& c : cazuri) {
        alege(e->cboAparat(cInterval), QStringLiteral("%1 luni").arg(c.luni));
        // setDate alone does not count (see the next test); DTP_CloseUp(0) makes the date take
        // effect and computes the next date from the interval just chosen.
        e->DTP(0)->setDate(c.ultima);
        e->DTP_CloseUp(0);
        EXPECT_EQ(e->cboAparat(cUrmatoareaVerificare)->currentText(), QString::fromLatin1(c.urmatoarea))
            << c.ultima.toString(Qt::ISODate).toStdString() << " + " << c.luni;
        // The last-verification field takes the picker's date formatted as dd.MM.yyyy, even when
        // the next date was clamped.
        EXPECT_EQ(e->cboAparat(cUltimaVerificare)->currentText(), c.ultima.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // A click on an interval recomputes from the picker's date.
    alege(e->cboAparat(cInterval), QStringLiteral("12 luni"));
    // Only the click handler recomputes; choosing a value alone does not. The picker still holds
    // 15.01.2024 from the last case, so 12 months gives 15.01.2025.
    e->cboAparat_Click(cInterval);
    EXPECT_EQ(e->cboAparat(cUrmatoareaVerificare)->currentText(), QStringLiteral("15.01.2025"));
}

TEST_F(EditorTest, APickersDateCountsOnlyWhenItsCalendarCloses) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // Picker 2 feeds the repair date; without a close-up its new date is ignored, so the save
    // keeps the stored 20.11.2023.
    e->DTP(2)->setDate(QDate(2024, 2, 10));  // changed, calendar never opened
    e->DTP(3)->setDate(QDate(2021, 7, 31));
    // Picker 3 feeds the registration date, and its close-up makes 31.07.2021 part of the save.
    e->DTP_CloseUp(3);
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Ultima_reparatie from TAparate where Nr_crt = 1")).toDate(), QDate(2023, 11, 20));
    EXPECT_EQ(scalar(QStringLiteral("select Data_inregistrarii from TAparate where Nr_crt = 1")).toDate(), QDate(2021, 7, 31));

    e->DTP_CloseUp(2);
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Ultima_reparatie from TAparate where Nr_crt = 1")).toDate(), QDate(2024, 2, 10));
}

TEST_F(EditorTest, AnEmptyRepairDateLoadsAndSavesAsNull) {
    db()->execute(QStringLiteral("update TAparate set Ultima_reparatie = NULL"));
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // A NULL repair date loads as empty text, while the picker keeps some date (15.03.2024 here);
    // the save goes by the empty field, not by the picker, and writes NULL.
    EXPECT_EQ(e->cboAparat(cUltimaReparatie)->currentText(), QString());
    EXPECT_EQ(e->DTP(2)->date(), QDate(2024, 3, 15));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_TRUE(scalar(QStringLiteral("select Ultima_reparatie from TAparate where Nr_crt = 1")).isNull());
}

TEST_F(EditorTest, TheRapoarteMenuShowsOnlyWhenModifyingAnInstrument) {
    // Menu button 7 is visible only in mode 1 of the instruments editor; modes 0 and 3 and the
    // clients editor hide it.
    EXPECT_TRUE(editor(QStringLiteral("&Aparate"), 1)->butonVizibil(7));
    EXPECT_FALSE(editor(QStringLiteral("&Aparate"), 0)->butonVizibil(7));
    EXPECT_FALSE(editor(QStringLiteral("&Aparate"), 3)->butonVizibil(7));
    EXPECT_FALSE(editor(QStringLiteral("&Clienti"), 1)->butonVizibil(7));
}

TEST_F(EditorTest, ABulletinLineTakesTheFieldsAsShownAndItsConstantTexts) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    e->cboAparat(cCertificat)->setEditText(QStringLiteral("7/2024 'B'"));  // not saved
    boxes().expect(intrebare("Buletin de Verificare?"), vb::vbYes);
    e->ButtonMenuClick(1);
    auto rs = db()->openRecordset(QStringLiteral("select * from TBVM"));
    ASSERT_EQ(rs->recordCount(), 1);
    // Values are compared through toString, so dates, numbers and texts are checked in their text
    // form; the constant texts are the ones the bulletin writes no matter what the fields hold.
    const std::pair<const char*, QVariant> asteptat[] = {
        {"Numar", QStringLiteral("7/2024 'B'")},       {"Laborator", QStringLiteral("Laborator presiune")},
        {"Autorizatie", QStringLiteral("Introduceti")}, {"Data", QDate(2024, 1, 15)},
        {"Departament", QStringLiteral("Productie")},  {"Utilizator", QStringLiteral("Atelier mecanic")},
        {"Client", QStringLiteral("Client")},           {"denumire", QStringLiteral("Manometru")},
        {"cod_intern", QStringLiteral("M-0001")},       {"Interval", QStringLiteral("0-10 bar")},
        {"Clasa_precizie", QStringLiteral("1,6")},      {"Producator", QStringLiteral("Metrotest SA")},
        {"NML", QStringLiteral("NML 3-01-2005")},       {"Etalon", QStringLiteral("Nu")},
        {"Rezultat", QStringLiteral("Admis")},          {"Valabilitate", QStringLiteral("15.01.2025")},
        {"Cost", 100},                                  {"Sef", QStringLiteral(" ")},
        {"Verificator", QStringLiteral("Ionescu Ion")}, {"Reprezentant", QStringLiteral(" ")},
        {"data_predare", QDate(2024, 3, 15)},           {"Poz_Lista", QStringLiteral("2.1.1")},
    };
    for (const auto& [camp, valoare] : asteptat)
        EXPECT_EQ(rs->field(QString::fromLatin1(camp)).value().toString(), valoare.toString()) << camp;
    // Buc and loc_verif are left NULL by the bulletin.
    EXPECT_TRUE(rs->field(QStringLiteral("Buc")).isNull());
    EXPECT_TRUE(rs->field(QStringLiteral("loc_verif")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select Certificat_nr from TAparate where Nr_crt = 1")).toString(), QStringLiteral("1/2024"));

    boxes().expect(intrebare("Buletin de Verificare?"), vb::vbYes);
    e->ButtonMenuClick(1);
    // Bulletins have no uniqueness check, unlike certificates below.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBVM")), 2) << "the same line twice makes two rows";
}

// A type name may hold "#": the document takes the name and the list
// position from the chosen type's row, never from the text split at its
// first "#". Without the list item's key the row is the one whose name, "#"
// and position make the text.
TEST_F(EditorTest, DocumentsTakeTheTypesNameAndPositionFromItsRow) {
    // The editor shows a type as name, "#" and position; with "#" inside the name, the text
    // "Ter#mo#21" is also what the next row would give, so the text alone is ambiguous.
    const qint64 termo = insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Ter#mo', '21')"));
    insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Ter', 'mo#21')"));  // the old split's row
    db()->execute(QStringLiteral("update TAparate set Tip_aparat = ? where Nr_crt = 1"), {termo});
    struct Caz {
        const char* descriere;
        bool cuCheie;
        Document document;
        const char* sql;  // the name (or object) and the position written
    };
    const Caz cazuri[] = {
        {"bulletin, the list item's key", true, Document::Buletin,
         "select denumire || '|' || Poz_Lista from TBVM order by Nr_crt desc"},
        {"bulletin, the text alone", false, Document::Buletin,
         "select denumire || '|' || Poz_Lista from TBVM order by Nr_crt desc"},
        {"certificate, the list item's key", true, Document::Certificat,
         "select Obiect || '|' || Poz_Lista from TBCE order by IdCE desc"},
        {"certificate, the text alone", false, Document::Certificat,
         "select Obiect || '|' || Poz_Lista from TBCE order by IdCE desc"},
    };
    auto e = editor(QStringLiteral("&Aparate"), 1);
    ASSERT_EQ(e->cboAparat(cTip)->currentText(), QStringLiteral("Ter#mo#21"));
    // Each case adds one to the year, so the certificates fall in 2031 to 2034 and none is refused
    // as a same-year duplicate.
    int an = 2030;
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        Valori v = e->valori();
        ASSERT_TRUE(v.cheie[cTip].has_value());
        // Dropping the key forces the document to find the type row from the combo text alone.
        if (!c.cuCheie) v.cheie[cTip].reset();
        v.cbo[cUltimaVerificare] = QStringLiteral("15.01.%1").arg(++an);  // a certificate number once a year
        boxes().expect(intrebare(c.document == Document::Buletin ? "Buletin de Verificare?" : "Certificat de Etalonare?"),
                       vb::vbYes);
        // GenerareDocument takes the values directly, so the key can be removed without going
        // through a menu click.
        ASSERT_TRUE(GenerareDocument(c.document, v));
        // The certificate's object appends the measuring range to the type name with a space; the
        // bulletin keeps the name alone.
        const QString asteptat = c.document == Document::Buletin ? QStringLiteral("Ter#mo|21")
                                                                 : QStringLiteral("Ter#mo 0-10 bar|21");
        EXPECT_EQ(scalar(QString::fromLatin1(c.sql)).toString(), asteptat);
    }
}

TEST_F(EditorTest, ARepairRecordsTheInstrumentOpenInTheEditor) {
    // A second instrument is added so the repair must record the open record's key and not the key
    // of record 1.
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    // The third argument opens the copied instrument k2 in mode 1.
    auto e = editor(QStringLiteral("&Aparate"), 1, 2);
    e->cboAparat(cDefect)->setEditText(QStringLiteral("Ac indicator rupt"));
    boxes().expect(intrebare("Raport de Reparatie?"), vb::vbYes);
    e->ButtonMenuClick(2);
    auto rs = db()->openRecordset(QStringLiteral("select * from TBReparatii"));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->field(QStringLiteral("Id_aparat")).value().toLongLong(), k2);
    // The repair row takes its date from the repair field, loaded as 20.11.2023.
    EXPECT_EQ(rs->field(QStringLiteral("Data")).value().toDate(), QDate(2023, 11, 20));
    EXPECT_EQ(rs->field(QStringLiteral("Defect")).text(), QStringLiteral("Ac indicator rupt"));
    EXPECT_EQ(rs->field(QStringLiteral("Nume_reparator")).text(), QStringLiteral("Service intern"));
}

TEST_F(EditorTest, ACertificateNumberIsUniqueWithinTheYearOfItsDate) {
    // An existing certificate with the same number dated in 2023, so the first generation below
    // meets a number clash only across years.
    db()->execute(QStringLiteral("insert into TBCE (Numar, Data) values ('1/2024', '2023-05-05')"));
    auto e = editor(QStringLiteral("&Aparate"), 1);
    boxes().expect(intrebare("Certificat de Etalonare?"), vb::vbYes);
    e->ButtonMenuClick(3);  // same number, another year: added
    auto rs = db()->openRecordset(QStringLiteral("select * from TBCE where Data = ?"), {QDate(2024, 1, 15)});
    ASSERT_EQ(rs->recordCount(), 1);
    const std::pair<const char*, QVariant> asteptat[] = {
        {"Numar", QStringLiteral("1/2024")},          {"Obiect", QStringLiteral("Manometru 0-10 bar")},
        {"Poz_Lista", QStringLiteral("2.1.1")},       {"Producator", QStringLiteral("Metrotest SA")},
        {"Serie", QStringLiteral("M-0001")},          {"Beneficiar", QStringLiteral("Atelier mecanic")},
        {"Comanda", QStringLiteral("Introduceti")},   {"Pagini", 1},
        {"Metoda", QStringLiteral("Comparare directa")}, {"Norma", QStringLiteral("NML 3-01-2005")},
        {"Conditii", QStringLiteral("Introduceti")},  {"Etaloane", QStringLiteral("Manometru etalon 0-16 bar")},
        {"Rezultate", QStringLiteral("Introduceti")}, {"Incertitudine", QStringLiteral("Introduceti")},
        {"Verificator", QStringLiteral("Ionescu Ion")}, {"Responsabil", QStringLiteral("Introduceti")},
        {"Rezultat_verificare", QStringLiteral("Admis")},
    };
    for (const auto& [camp, valoare] : asteptat)
        EXPECT_EQ(rs->field(QString::fromLatin1(camp)).value().toString(), valoare.toString()) << camp;

    // The second attempt has the same number and year: after the yes comes a warning, and nothing
    // is written.
    boxes()
        .expect(intrebare("Certificat de Etalonare?"), vb::vbYes)
        .expect(QStringLiteral("Acest numar/data Certificat Etalonare exista deja!"));
    e->ButtonMenuClick(3);  // same number, same year: refused
    // The warning box has its own title, separate from the message text the queue checks.
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Atentie..."));
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBCE")), 2);

    // Moving the last verification date into 2025 makes the same number acceptable again, giving a
    // third row.
    e->DTP(0)->setDate(QDate(2025, 1, 3));
    e->DTP_CloseUp(0);
    boxes().expect(intrebare("Certificat de Etalonare?"), vb::vbYes);
    e->ButtonMenuClick(3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBCE")), 3);
}

TEST_F(EditorTest, ADocumentIsNotWrittenWhenValidationFailsOrTheAnswerIsNo) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // Answering no leaves the bulletin table empty.
    boxes().expect(intrebare("Buletin de Verificare?"), vb::vbNo);
    e->ButtonMenuClick(1);
    // An empty domain fails validation before any question, so only the warning is queued.
    e->cboAparat(cDomeniu)->setEditText(QString());
    boxes().expect(QStringLiteral(
        "Atentie: campul 'Domeniu' nu poate avea lungime zero sau mai mare de 50 caractere!"));
    e->ButtonMenuClick(3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBVM")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBCE")), 0);
    EXPECT_EQ(boxes().shown().front().icon(), vb::vbQuestion);
}

TEST_F(EditorTest, ClosingAPickersCalendarCarriesItsDateIntoTheField) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // The editor is shown so the calendar popup can be shown and hidden like a real one.
    e->show();
    // A picker makes its calendar only when it is first opened.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->DTP(i)->findChild<QCalendarWidget*>(), nullptr) << i;
    // calendarWidget() creates the calendar on demand; its window is the popup, and showing then
    // hiding it stands for opening and closing the picker.
    QWidget* calendar = e->DTP(3)->calendarWidget()->window();
    calendar->show();
    e->DTP(3)->setDate(QDate(2022, 12, 31));
    // While the calendar is open the field keeps its loaded date.
    EXPECT_EQ(e->cboAparat(cDataInregistrarii)->currentText(), QStringLiteral("01.06.2020"));
    calendar->hide();
    QCoreApplication::processEvents();
    // The close is handled through events, so the field only changes after processEvents.
    EXPECT_EQ(e->cboAparat(cDataInregistrarii)->currentText(), QStringLiteral("31.12.2022"));

    // The last-verification calendar closed without a change still computes
    // the next date, from the interval now chosen.
    insert(QStringLiteral("insert into [TInterval verificare] (Denumire, [Numar luni]) values ('1 luna', 1)"));
    auto m = editor(QStringLiteral("&Aparate"), 1);
    m->show();
    alege(m->cboAparat(cInterval), QStringLiteral("1 luna"));  // set by the program: no click
    // The next date still comes from the stored interval, since no click recomputed it.
    ASSERT_EQ(m->cboAparat(cUrmatoareaVerificare)->currentText(), QStringLiteral("15.01.2025"));
    QWidget* ultima = m->DTP(0)->calendarWidget()->window();
    ultima->show();
    ultima->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->cboAparat(cUltimaVerificare)->currentText(), QStringLiteral("15.01.2024"));
    // Closing the calendar without a change recomputes 15.01.2024 plus one month, giving
    // 15.02.2024.
    EXPECT_EQ(m->cboAparat(cUrmatoareaVerificare)->currentText(), QStringLiteral("15.02.2024"));
}
