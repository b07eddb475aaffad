// The record card window: the identity lines read from the pane, the three
// history lists of the instrument, the view switch, the deletion of a
// verification or repair (confirmed, refused, gone meanwhile) and the bands
// hidden while it is open.
#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "bulletins/frmbvm.h"
#include "card/fisadata.h"
#include "cardfixture.h"
#include "dbfailures.h"
#include "gridgeometry.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "shell/bars.h"
#include "shell/globals.h"

namespace {
const QString kIntrebare = "Sinteti sigur ca doriti stergerea inregistrarii?";
const QString kNegasit = "Nu se gaseste inregistrarea...\r\nPosibila cauza: REGIONAL SETTINGS altul decit English(US)";
}  // namespace

// Every value label from its own cell of the pane, line 4 joined from two.
TEST(CardLabels, EachValueLabelReadsItsCell) {
    const auto v = fisa::ValoriEtichete([](int r, int c) { return QStringLiteral("%1,%2").arg(r).arg(c); });
    const QStringList asteptat{"1,1", "2,1 / 3,1", "5,1", "8,1", "9,1", "0,3", "7,1",
                               "6,1", "5,5", "0,1", "8,5",       "4,5", "0,7", "1,7"};
    for (int i = 0; i < fisa::NumarEtichete; ++i) EXPECT_EQ(v[i], asteptat[i]) << i;
    // The instrument's keys: number, serial and list position.
    const auto a = fisa::AparatDinPanou([](int r, int c) {
        return r == 0 && c == 1 ? QString("17") : QStringLiteral("%1,%2").arg(r).arg(c);
    });
    EXPECT_EQ(a.nrCrt, 17);
    EXPECT_EQ(a.serie, "2,1");
    EXPECT_EQ(a.pozLista, "4,1");
    EXPECT_FALSE(fisa::AparatDinPanou([](int, int) { return QString(); }).nrCrt.has_value());
}

TEST_F(CardTest, TheCardShowsTheInstrumentAndItsHistory) {
    frmFisa& f = fisa();
    EXPECT_EQ(f.windowTitle(), "Fisa aparat");
    // The lines top to bottom: caption and value.
    const QStringList linii{"Nr. fisei:|1",
                            "Denumirea aparatului:|Manometru",
                            "Model:|MB-100",
                            "Nr. serie si anul fabricatiei:|M-0001 / 2020",
                            "Firma constructoare:|Metrotest SA",
                            "Clasa precizie:|1,6",
                            "Interval masurare:|0-10 bar",
                            "Data inregistrarii:|01.06.2020",
                            "Domeniul:|Laborator presiune",
                            "Interval verificare interna / LO:|12 luni",
                            "Utilizator:|Atelier mecanic",
                            "Departament:|Productie",
                            "Stare aparat:|Functional"};
    const auto& ordine = fisa::OrdineLinii();
    int y = -1;
    for (int n = 0; n < 13; ++n) {
        const int i = ordine[n];
        EXPECT_EQ(f.Label1(i)->text() + "|" + f.Label2(i)->text(), linii[n]) << n;
        EXPECT_GT(f.Label1(i)->y(), y) << n;
        EXPECT_EQ(f.Label2(i)->y(), f.Label1(i)->y());
        EXPECT_EQ(f.Label1(i)->x(), 16);
        EXPECT_EQ(f.Label2(i)->x(), 222);
        EXPECT_TRUE(f.Label1(i)->font().bold());
        EXPECT_FALSE(f.Label2(i)->font().bold());
        y = f.Label1(i)->y();
    }
    // Line 10: internal interval, " / " right after it, the official-list one after that.
    EXPECT_EQ(f.Label1(13)->text(), " / ");
    EXPECT_EQ(f.Label2(13)->text(), "12 luni");
    EXPECT_EQ(f.Label1(13)->x(), f.Label2(5)->x() + f.Label2(5)->width());
    EXPECT_EQ(f.Label2(13)->x(), f.Label1(13)->x() + f.Label1(13)->width());
    EXPECT_EQ(f.Label2(13)->y(), f.Label2(5)->y());

    // Certificates by serial and list position, in date order; a Null verifier is empty.
    EXPECT_EQ(randuri(f.TabFis(0)), (QStringList{"Nr. Bul/Cer etalonare|Data ver/et|Rezultat ver/et|Ver/Et de",
                                                "CE 5|02.05.2022|Respins|Popescu Dan",
                                                "12/2023|10.12.2023|Admis|Ionescu Ion",
                                                "1/2024|15.01.2024|Admis|"}));
    // Repairs and test reports by the instrument's number.
    const QStringList rep = randuri(f.TabFis(1));
    ASSERT_EQ(rep.size(), 3);
    EXPECT_EQ(rep[0], "Data reparatiei|Defectul si reparatii efectuate|Executant");
    EXPECT_EQ(rep[1], "20.11.2023|Garnitura inlocuita|Service intern");
    EXPECT_TRUE(rep[2].startsWith("10.02.2024")) << rep[2].toStdString();
    EXPECT_TRUE(rep[2].endsWith("|Ac indicator|Popescu Dan")) << rep[2].toStdString();
    EXPECT_EQ(randuri(f.TabFis(2)), (QStringList{"Numar|Data testarii|Rezultatul testarii",
                                                "2|04.09.2023|Corespunzator", "3|01.03.2024|Necorespunzator",
                                                "7|01.03.2024|Corespunzator"}));

    // Each column shows its widest text whole as the grid draws it, with at
    // most "XXX" more.
    const QFontMetrics fm(f.font());
    for (int i = 0; i < 3; ++i) {
        const FlexGrid& g = f.TabFis(i);
        EXPECT_EQ(g.FixedRows(), 1);
        EXPECT_EQ(g.FixedCols(), 0);
        for (int c = 0; c < g.Cols(); ++c) {
            QString why;
            EXPECT_TRUE(columnShowsEveryTextWhole(g, c, &why)) << i << ": " << why.toStdString();
            int widest = 0;
            for (int r = 0; r < g.Rows(); ++r) widest = std::max(widest, qtNeededWidthPixels(g, r, c));
            EXPECT_LE(g.ColWidth(c), (widest + fm.horizontalAdvance("XXX")) * 15 + 15) << i << "," << c;
        }
        EXPECT_EQ(g.pos(), f.TabFis(0).pos());
    }
    // At first: "Verificari", its list, printing on, deleting off.
    EXPECT_TRUE(f.opVizualizare(0)->isChecked());
    EXPECT_FALSE(f.TabFis(0).isHidden());
    EXPECT_TRUE(f.TabFis(1).isHidden());
    EXPECT_TRUE(f.TabFis(2).isHidden());
    EXPECT_TRUE(f.buton(1)->isEnabled());
    EXPECT_EQ(f.buton(1)->toolTip(), "Tipareste Fisa Aparat");
    EXPECT_EQ(f.buton(2)->toolTip(), "Inchide fereastra");
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(f.cmdSterge()->text(), "Sterge inregistrarea selectata");
}

TEST_F(CardTest, TheViewSwitchShowsOneListAndGuardsPrintingAndDeleting) {
    frmFisa& f = fisa();
    f.TabFis(0).setRow(1);
    f.TabFis_DblClick(0);
    EXPECT_TRUE(f.cmdSterge()->isEnabled());
    f.opVizualizare(2)->click();
    EXPECT_TRUE(f.TabFis(0).isHidden());
    EXPECT_FALSE(f.TabFis(2).isHidden());
    EXPECT_FALSE(f.buton(1)->isEnabled());
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    // A double click on a test report chooses nothing.
    f.TabFis(2).setRow(1);
    f.TabFis_DblClick(2);
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(f.Tag(), "TBCE");
    f.opVizualizare(1)->click();
    EXPECT_FALSE(f.TabFis(1).isHidden());
    EXPECT_TRUE(f.TabFis(2).isHidden());
    EXPECT_TRUE(f.buton(1)->isEnabled());
    f.TabFis(1).setRow(2);
    f.TabFis_DblClick(1);
    EXPECT_EQ(f.Tag(), "TReparatii");
    EXPECT_EQ(f.RandAles(), 2);
    EXPECT_TRUE(f.cmdSterge()->isEnabled());
    f.opVizualizare(0)->click();
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_TRUE(f.buton(1)->isEnabled());
}

TEST_F(CardTest, DeletingACertificateAsksAndRemovesOnlyThatRow) {
    frmFisa& f = fisa();
    // Refused: nothing goes, and the button is off again.
    f.TabFis(0).setRow(2);
    f.TabFis_DblClick(0);
    f.TabFis(0).setRow(3);  // a single click later does not change the choice
    boxes().expect(kIntrebare, vb::vbNo);
    f.cmdSterge()->click();
    EXPECT_EQ(boxes().shown().back().title, "Atentie...");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbQuestion);
    EXPECT_EQ(boxes().shown().back().buttonSet(), vb::vbYesNo);
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE"), 4);
    EXPECT_EQ(f.TabFis(0).Rows(), 4);

    // Confirmed: "12/2023" (row 2) goes, the list is read again.
    f.TabFis(0).setRow(2);
    f.TabFis_DblClick(0);
    boxes().expect(kIntrebare, vb::vbYes);
    f.cmdSterge_Click();
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE WHERE Numar = '12/2023' COLLATE TARVEX"), 0);
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE"), 3);
    EXPECT_EQ(randuri(f.TabFis(0)), (QStringList{"Nr. Bul/Cer etalonare|Data ver/et|Rezultat ver/et|Ver/Et de",
                                                "CE 5|02.05.2022|Respins|Popescu Dan",
                                                "1/2024|15.01.2024|Admis|"}));
}

TEST_F(CardTest, ADeletionTheDatabaseRefusesSaysFirstThatNothingWasDeleted) {
    frmFisa& f = fisa();
    f.TabFis(0).setRow(2);
    f.TabFis_DblClick(0);
    boxes().expect(kIntrebare, vb::vbYes);
    boxes().expectContaining("Inregistrarea nu a fost stearsa:\r\nBaza de date este folosita in acest moment");
    {
        HeldDatabase held(file(QStringLiteral("tarv7.mdb")));
        f.cmdSterge_Click();
    }
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE"), 4);
}

TEST_F(CardTest, DeletingARepairTakesThisInstrumentsRowEvenWithATimeOfDay) {
    frmFisa& f = fisa();
    f.opVizualizare_Click(1);
    // Instrument 2 has a repair on the same date as row 1.
    f.TabFis(1).setRow(1);
    f.TabFis_DblClick(1);
    boxes().expect(kIntrebare, vb::vbYes);
    f.cmdSterge_Click();
    EXPECT_EQ(numar("SELECT count(*) FROM TBReparatii WHERE Id_aparat = 1"), 1);
    EXPECT_EQ(numar("SELECT count(*) FROM TBReparatii WHERE Id_aparat = 2 AND Defect = 'Alt defect' COLLATE TARVEX"), 1);
    ASSERT_EQ(f.TabFis(1).Rows(), 2);
    EXPECT_EQ(f.TabFis(1).TextMatrix(1, 1), "Ac indicator");
    // The repair stored with a time of day is found by its key and deleted.
    f.TabFis(1).setRow(1);
    f.TabFis_DblClick(1);
    boxes().expect(kIntrebare, vb::vbYes);
    f.cmdSterge_Click();
    EXPECT_EQ(numar("SELECT count(*) FROM TBReparatii WHERE Id_aparat = 1"), 0);
    EXPECT_EQ(f.TabFis(1).Rows(), 1);
    EXPECT_EQ(numar("SELECT count(*) FROM TBReparatii"), 1);
}

TEST_F(CardTest, ARowDeletedMeanwhileIsReportedAndNothingElseGoes) {
    frmFisa& f = fisa();
    f.TabFis(0).setRow(1);
    f.TabFis_DblClick(0);
    db()->execute("DELETE FROM TBCE WHERE Numar = 'CE 5' COLLATE TARVEX");
    boxes().expect(kIntrebare, vb::vbYes);
    boxes().expect(kNegasit);
    f.cmdSterge_Click();
    EXPECT_EQ(boxes().shown().back().title, "Eroare...");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE"), 3);
    EXPECT_EQ(f.TabFis(0).Rows(), 4);  // not read again

    // A certificate moved to another instrument meanwhile is not this card's to delete.
    f.TabFis(0).setRow(2);
    f.TabFis_DblClick(0);
    db()->execute("UPDATE TBCE SET Poz_Lista = '2.1.2' WHERE Numar = '12/2023' COLLATE TARVEX");
    boxes().expect(kIntrebare, vb::vbYes);
    boxes().expect(kNegasit);
    f.cmdSterge_Click();
    EXPECT_EQ(numar("SELECT count(*) FROM TBCE"), 3);
}

TEST_F(CardTest, EveryHistoryTextShowsWholeWhateverItsLength) {
    // Names one letter longer each time, Romanian letters among them, so that
    // one of them ends exactly where a rule short of the grid's margins
    // would cut it ("Ionescu Io...").
    {
        auto d = db();
        const QString nume = QStringLiteral("Ionescu Ion Vasile-Ştefan Ţărănuş Mădălina Ăâîșț");
        for (int n = 8; n <= nume.size(); ++n) {
            d->execute("INSERT INTO TBCE (Numar, Data, Serie, Poz_Lista, Rezultat_verificare, Verificator) "
                       "VALUES (?, ?, 'M-0001', '2.1.1', 'Admis', ?)",
                       {QString("CE %1/2023").arg(n), QDate(2023, 1, 1).addDays(n), nume.left(n)});
            d->execute("INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (1, ?, ?, ?)",
                       {QDate(2022, 1, 1).addDays(n), nume.left(n), nume.left(n)});
        }
    }
    frmFisa& f = fisa();
    for (int i = 0; i < 2; ++i) {
        const FlexGrid& g = f.TabFis(i);
        ASSERT_GT(g.Rows(), 40) << i;
        for (int c = 0; c < g.Cols(); ++c) {
            QString why;
            EXPECT_TRUE(columnShowsEveryTextWhole(g, c, &why)) << i << ": " << why.toStdString();
        }
        // The grid is as wide as its columns: the last one is not cut by the grid's edge.
        int total = 0;
        for (int c = 0; c < g.Cols(); ++c) total += g.ColWidth(c) / 15;
        EXPECT_GE(g.width(), total + 2 * g.frameWidth()) << i;
    }
    if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty()) {
        for (const QSize marime : {QSize(1024, 680), QSize(1366, 680)}) {
            f.resize(marime);
            f.grab().save(poze + QStringLiteral("/fisa-%1.png").arg(marime.width()));
        }
    }
}

TEST_F(CardTest, AnInstrumentWithoutHistoryShowsHeadersAlone) {
    panou(3);
    frmFisa& f = fisa();
    EXPECT_EQ(f.Label2(1)->text(), "O'Brien-1 / 2020");
    const QFontMetrics fm(f.font());
    for (int i = 0; i < 3; ++i) {
        const FlexGrid& g = f.TabFis(i);
        EXPECT_EQ(g.Rows(), 1) << i;
        for (int c = 0; c < g.Cols(); ++c) {
            EXPECT_EQ(g.ColWidth(c), (g.cellWidthPixels(0, c) + fm.horizontalAdvance("XXX")) * 15);
            EXPECT_TRUE(columnShowsEveryTextWhole(g, c));
        }
    }
    EXPECT_EQ(f.TabFis(0).Cols(), 4);
    f.TabFis_DblClick(0);
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
    f.opVizualizare_Click(1);
    f.TabFis_DblClick(1);
    EXPECT_FALSE(f.cmdSterge()->isEnabled());
}

TEST_F(CardTest, AnEmptyPaneGivesEmptyListsAndAMissingDatabaseIsReported) {
    panou(999);
    frmFisa& f = fisa();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.TabFis(i).Rows(), 1) << i;
    EXPECT_EQ(f.Label2(1)->text(), " / ");
    // The database gone: said once, and the card, which would show nothing
    // of the instrument's history, does not open.
    panou(1);
    QFile::remove(file("tarv7.mdb"));
    boxes().expect(dao::Error(QString(), dao::Error::Kind::Missing).message());
    fisa();
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_TRUE(boxes().shown().back().details.contains("tarv7.mdb"));
    EXPECT_FALSE(w->isLoaded());
    boxes().expect(dao::Error(QString(), dao::Error::Kind::Missing).message());
    w->Show(nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(boxes().shown().size(), 2u);
}

TEST_F(CardTest, TheBandsAreHiddenWhileTheCardIsOpen) {
    QFile::remove(file("tarvex.tb2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file("tarvex.tb2")));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::AranjareBenzi();
    FiltruGrupActiv = -1;
    Bara::Banda("Grup")->setVisible(true);
    frmFisa& f = fisa();
    for (const char* b : {"Tool", "Selectie", "Meniu", "Data", "Grup"}) EXPECT_FALSE(Bara::Banda(b)->visible()) << b;
    f.Show(nullptr);
    f.Toolbar1_ButtonClick(3);  // no such button
    EXPECT_TRUE(f.isVisible());
    f.Toolbar1_ButtonClick(2);
    EXPECT_FALSE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    for (const char* b : {"Tool", "Selectie", "Meniu", "Grup"}) EXPECT_TRUE(Bara::Banda(b)->visible()) << b;
    EXPECT_FALSE(Bara::Banda("Data")->visible());  // its filter is off
}

TEST_F(CardTest, ThePrintToolShowsThePrinterPictureTheOtherDocumentsShow) {
    frmFisa& f = fisa();
    frmBVM buletin;
    const auto poza = [](const QAction* a) { return a->icon().pixmap(16, 16).toImage(); };
    ASSERT_EQ(buletin.buton(3)->text(), "Tiparire");
    ASSERT_EQ(buletin.buton(1)->text(), "Salvare");
    EXPECT_EQ(poza(f.buton(1)), poza(buletin.buton(3)));
    EXPECT_NE(poza(f.buton(1)), poza(buletin.buton(1)));  // not the save picture
}
