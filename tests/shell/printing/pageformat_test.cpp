// Page formats: format.cfg and the dialog that loads and saves them.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <cerrno>

#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "printfixture.h"
#include "shell/printing/pageformat.h"

namespace {

// One stored format record is 360 blanks for six text fields of 60 bytes, followed by one layout
// byte, here 0. Ten records make the 3610-byte format.cfg.
QByteArray blankRecord() { return QByteArray(360, ' ') + QByteArray(1, '\0'); }

class PageFormatTest : public PrintingTest {};

// With no format.cfg present, opening the dialog writes ten blank records and selects and loads
// format 1. AsezarePagina therefore falls from 2 to the blank record's 0, and the header and
// footer texts become 60 blanks.
TEST_F(PageFormatTest, WithoutFormatCfgTenBlankFormatsAreWrittenAndFormatOneIsLoaded) {
    NumeUnitate = QStringLiteral("Uzina de Apa");
    AsezarePagina = 2;
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setare format pagina"));
        ASSERT_EQ(d.List1->count(), 10);
        EXPECT_EQ(d.List1->item(9)->text(), QStringLiteral("Format 10"));
        EXPECT_EQ(d.List1->currentRow(), 0);
        EXPECT_EQ(d.Text2->text(), QStringLiteral("Format 1"));
        // Text1[0] shows NumeUnitate and is disabled; its text never goes into a stored record.
        EXPECT_EQ(d.Text1[0]->text(), QStringLiteral("Uzina de Apa"));
        EXPECT_FALSE(d.Text1[0]->isEnabled());
        EXPECT_TRUE(d.Option1[0]->isChecked());
        EXPECT_EQ(d.AsezareAleasa(), 0);
        // Labels and boxes: "Rind antet 1" to "5", then the notes, in Courier New 8.25.
        const QStringList labels = {QStringLiteral("Rind antet 1"), QStringLiteral("Rind antet 2"),
                                    QStringLiteral("Rind antet 3"), QStringLiteral("Rind antet 4"),
                                    QStringLiteral("Rind antet 5"), QStringLiteral("Nota subsol 2"),
                                    QStringLiteral("Nota subsol 1")};
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(d.Label1[k]->text(), labels[k]);
            for (const QWidget* w : {static_cast<const QWidget*>(d.Label1[k]), static_cast<const QWidget*>(d.Text1[k])}) {
                EXPECT_EQ(w->font().family(), resolvedFontFamily(QStringLiteral("Courier New"))) << k;
                EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 8.25) << k;
            }
            // Each box takes at most 60 characters, the width of one field in the record.
            EXPECT_EQ(d.Text1[k]->maxLength(), 60);
        }
        // Iesire closes the dialog, so the file checks below run after frmAntet::Show returns.
        d.Iesire->trigger();
    });
    frmAntet::Show();
    const QByteArray bytes = readFile(QStringLiteral("format.cfg"));
    ASSERT_EQ(bytes.size(), 3610);
    // Record k starts at byte 361 * k; for example, record 3 starts at byte 722.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(bytes.mid(361 * k, 361), blankRecord()) << "record " << k + 1;
    EXPECT_EQ(AntetTiparire[1], QString(60, QLatin1Char(' ')));
    EXPECT_EQ(NoteSubsol[2], QString(60, QLatin1Char(' ')));
    EXPECT_EQ(AsezarePagina, 0);
}

// A format.cfg one byte longer than ten records counts as damaged. CitireFormate keeps its bytes
// as format.cfg.bad, warns, writes ten blank records and still returns true.
TEST_F(PageFormatTest, AFileOfTheWrongSizeIsSetAsideBeforeTheBlankFormatsAreWritten) {
    const QByteArray damaged = QByteArray(3611, 'x');
    writeFile(QStringLiteral("format.cfg"), damaged);
    boxes().expect(QStringLiteral("Fisierul format.cfg era deteriorat si a fost pastrat ca format.cfg.bad!\r\n"
                                  "Formatele de pagina au fost refacute goale."));
    ASSERT_TRUE(CitireFormate());
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Atentie..."));
    EXPECT_EQ(readFile(QStringLiteral("format.cfg.bad")), damaged);
    const QByteArray bytes = readFile(QStringLiteral("format.cfg"));
    ASSERT_EQ(bytes.size(), 3610);
    EXPECT_EQ(bytes.mid(361 * 4, 361), blankRecord());
    // FormatePagina is indexed from 0, so FormatePagina[3] is format 4, and its second header line
    // reads back as 60 blanks.
    EXPECT_EQ(FormatePagina[3].Antet[2], QString(60, QLatin1Char(' ')));
}

// When format.cfg cannot be written, CitireFormate shows a critical message, returns false and
// resets every format in memory to blanks, replacing the "vechi" set just before.
TEST_F(PageFormatTest, AFolderThatCannotBeWrittenGivesAMessageAndBlankFormats) {
    // The program folder lies below a plain file: nothing can be written there.
    writeFile(QStringLiteral("blocker"), QByteArray("x"));
    ProgramFolder::setPath(file(QStringLiteral("blocker")) + QStringLiteral("/folder"));
    FormatePagina[0].Antet[1] = TextFormat(QStringLiteral("vechi"));
    boxes().expectContaining(QStringLiteral("Fisierul format.cfg nu poate fi scris!"));
    EXPECT_FALSE(CitireFormate());
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_EQ(FormatePagina[0].Antet[1], QString(60, QLatin1Char(' ')));

    // The dialog still opens on format 1, and a save is refused the same way.
    boxes().expectContaining(QStringLiteral("nu poate fi scris!"));
    boxes().expectContaining(QStringLiteral("nu poate fi scris!"));
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        EXPECT_EQ(d.Text2->text(), QStringLiteral("Format 1"));
        d.Text1[1]->setText(QStringLiteral("nou"));
        d.Salvare->trigger();
        d.Iesire->trigger();
    });
    frmAntet::Show();
    EXPECT_FALSE(QFile::exists(ProgramFolder::file(QStringLiteral("format.cfg"))));
    // The folder is set back so that later tests write to the test folder again.
    ProgramFolder::setPath(folder());
}

// Salvare writes the boxes into the format selected in the list, not the one loaded, and then
// loads that format. Here that is format 3, while format 1 stays blank.
TEST_F(PageFormatTest, SavingStoresTheBoxesIntoTheSelectedFormatAndLoadsIt) {
    NumeUnitate = QStringLiteral("Organizatia");
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.List1->setCurrentRow(2);  // a single click on "Format 3": selected, not loaded
        EXPECT_EQ(d.Text2->text(), QStringLiteral("Format 1"));
        d.Text1[1]->setText(QStringLiteral("Laborator AB"));
        d.Text1[2]->setText(QStringLiteral("Şef laborator: Ţăran"));
        d.Text1[4]->setText(QString(70, QLatin1Char('L')));  // the box keeps 60
        d.Text1[5]->setText(QStringLiteral("Nota 1"));
        d.Text1[6]->setText(QStringLiteral("Nota 2"));
        // Option1[1] is layout 1, which the save stores as byte 360 of the record.
        d.Option1[1]->click();
        EXPECT_EQ(AsezarePagina, 0) << "choosing a layout changes nothing before the save";
        d.Salvare->trigger();
        EXPECT_EQ(d.Text2->text(), QStringLiteral("Format 3"));
        EXPECT_EQ(d.List1->currentRow(), 2);
        d.Iesire->trigger();
    });
    frmAntet::Show();

    const QByteArray bytes = readFile(QStringLiteral("format.cfg"));
    ASSERT_EQ(bytes.size(), 3610);
    EXPECT_EQ(bytes.left(361), blankRecord()) << "format 1 unchanged";
    // Format 3 starts at byte 722. Its fields hold Text1[1] to Text1[6] at offsets 0, 60, 120,
    // 180, 240 and 300, each padded with blanks to 60.
    const QByteArray r = bytes.mid(2 * 361, 361);
    EXPECT_EQ(r.mid(0, 60), QByteArray("Laborator AB") + QByteArray(48, ' '));
    // Ansi::encode gives one byte per letter here, so the 20-letter line is padded with 40 blanks.
    EXPECT_EQ(r.mid(60, 60), Ansi::encode(QStringLiteral("Şef laborator: Ţăran")) + QByteArray(40, ' '));
    EXPECT_EQ(static_cast<uint8_t>(r.at(60)), 0xAA) << "Ş in Windows-1250";
    EXPECT_EQ(r.mid(120, 60), QByteArray(60, ' '));
    EXPECT_EQ(r.mid(180, 60), QByteArray(60, 'L'));
    EXPECT_EQ(r.mid(240, 60), QByteArray("Nota 1") + QByteArray(54, ' '));
    EXPECT_EQ(r.mid(300, 60), QByteArray("Nota 2") + QByteArray(54, ' '));
    EXPECT_EQ(r.at(360), 1);
    EXPECT_FALSE(bytes.contains("Organizatia")) << "the organisation's name is never stored";

    // After the save, the loaded format 3 feeds the printout globals with padding kept:
    // AntetTiparire[1] comes from Text1[1] and NoteSubsol[1] from Text1[5].
    EXPECT_EQ(AntetTiparire[1], QStringLiteral("Laborator AB") + QString(48, QLatin1Char(' ')));
    EXPECT_EQ(NoteSubsol[1], QStringLiteral("Nota 1") + QString(54, QLatin1Char(' ')));
    EXPECT_EQ(AsezarePagina, 1);
}

// The boxes drop only the trailing blanks of each stored field. Saving without typing therefore
// rewrites the same bytes, and a box shown empty still accepts typing.
TEST_F(PageFormatTest, TheBoxesShowTheTextsWithoutTheirPaddingTakeTypingAndSaveTheSameBytes) {
    // Formats are set up in memory and written with SalvareFormate, so the dialog reads them from
    // the file when it opens.
    FormatePagina.fill(FormatPagina::blank());
    FormatePagina[0].Antet[1] = TextFormat(QStringLiteral("Laborator AB"));
    FormatePagina[0].Antet[2] = TextFormat(QStringLiteral("   centrat cu blancuri"));
    FormatePagina[0].Subsol[2] = TextFormat(QString(60, QLatin1Char('N')));
    FormatePagina[0].Asezare = 2;
    ASSERT_TRUE(SalvareFormate());
    const QByteArray inainte = readFile(QStringLiteral("format.cfg"));

    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        EXPECT_EQ(d.Text1[1]->text(), QStringLiteral("Laborator AB"));
        EXPECT_EQ(d.Text1[2]->text(), QStringLiteral("   centrat cu blancuri")) << "leading blanks are the user's";
        EXPECT_EQ(d.Text1[3]->text(), QString());
        EXPECT_EQ(d.Text1[6]->text(), QString(60, QLatin1Char('N')));
        if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
            d.grab().save(poze + QStringLiteral("/format-pagina.png"));
        // Saved as it stands: the file does not change by a byte.
        d.Salvare->trigger();
        // A box that looks empty takes what is typed into it.
        d.Text1[3]->setFocus();
        d.Text1[3]->insert(QStringLiteral("Rindul patru"));
        EXPECT_EQ(d.Text1[3]->text(), QStringLiteral("Rindul patru"));
        // end puts the cursor after the last shown letter, so the typed text joins "Laborator AB"
        // directly, with none of the stored blanks between them.
        d.Text1[1]->end(false);
        d.Text1[1]->insert(QStringLiteral(" - sectia 2"));
        EXPECT_EQ(d.Text1[1]->text(), QStringLiteral("Laborator AB - sectia 2"));
        d.Iesire->trigger();
    });
    frmAntet::Show();
    // The typing came after the save and the dialog closed through Iesire, so nothing more was
    // written and the file still equals what SalvareFormate wrote.
    EXPECT_EQ(readFile(QStringLiteral("format.cfg")), inainte);
    // What the printout reads keeps the stored padding.
    EXPECT_EQ(AntetTiparire[1], QStringLiteral("Laborator AB") + QString(48, QLatin1Char(' ')));
    EXPECT_EQ(AntetTiparire[3], QString(60, QLatin1Char(' ')));

    // On the second opening only the fourth box changes, and this time it is saved.
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.Text1[3]->insert(QStringLiteral("Rindul patru"));
        d.Salvare->trigger();
        EXPECT_EQ(d.Text1[3]->text(), QStringLiteral("Rindul patru"));
        d.Iesire->trigger();
    });
    frmAntet::Show();
    const QByteArray dupa = readFile(QStringLiteral("format.cfg"));
    ASSERT_EQ(dupa.size(), 3610);
    // Only bytes 120 to 179, the third field of format 1, differ; every byte before and after is
    // as it was.
    EXPECT_EQ(dupa.mid(120, 60), QByteArray("Rindul patru") + QByteArray(48, ' '));
    EXPECT_EQ(dupa.left(120), inainte.left(120));
    EXPECT_EQ(dupa.mid(180), inainte.mid(180));
}

// The printout globals change only when a format is loaded, either by Salvare or by a scripted
// load, and never by typing or by choosing a layout.
TEST_F(PageFormatTest, OnlyLoadingChangesWhatThePrintoutReads) {
    FormatePagina.fill(FormatPagina::blank());
    FormatePagina[0].Antet[1] = TextFormat(QStringLiteral("Antet unu"));
    FormatePagina[1].Antet[1] = TextFormat(QStringLiteral("Antet doi"));
    FormatePagina[1].Asezare = 2;
    ASSERT_TRUE(SalvareFormate());

    // Typed and a layout chosen, then closed without saving: format 1 stays.
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.Text1[1]->setText(QStringLiteral("nesalvat"));
        d.Option1[1]->click();
        d.Iesire->trigger();
    });
    frmAntet::Show();
    EXPECT_EQ(AntetTiparire[1].trimmed(), QStringLiteral("Antet unu"));
    EXPECT_EQ(AsezarePagina, 0);

    // loadFormat(2) scripts the dialog to load format 2, FormatePagina[1], which sets
    // AntetTiparire and AsezarePagina from that record.
    PrintAnswers::loadFormat(2);
    frmAntet::Show();
    EXPECT_EQ(AntetTiparire[1].trimmed(), QStringLiteral("Antet doi"));
    EXPECT_EQ(AsezarePagina, 2);
    EXPECT_FALSE(readFile(QStringLiteral("format.cfg")).contains("nesalvat"));
}

// CodificareFormat and DecodificareFormat turn one format into its 361-byte record and back,
// without touching the file.
TEST(PageFormatRecord, ALayoutByteOutOfRangeReadsAsPortrait) {
    FormatPagina f = FormatPagina::blank();
    f.Antet[3] = TextFormat(QStringLiteral("abc"));
    f.Asezare = 2;
    QByteArray record = CodificareFormat(f);
    ASSERT_EQ(record.size(), 361);
    EXPECT_EQ(DecodificareFormat(record).Antet[3], f.Antet[3]);
    EXPECT_EQ(DecodificareFormat(record).Asezare, 2);
    // A layout byte of 7 decodes as 0.
    record[360] = 7;
    EXPECT_EQ(DecodificareFormat(record).Asezare, 0);
    // A NUL inside the first text field, bytes 0 to 59, still decodes that field as 60 blanks.
    record[5] = '\0';
    EXPECT_EQ(DecodificareFormat(record).Antet[1], QString(60, QLatin1Char(' ')));
}

}  // namespace

// Write failures are injected through FileWriter::failAt with ENOSPC, which is why each message
// ends in the disk-full text.
TEST_F(PageFormatTest, OnAFullDiskEveryFormatAndTheDamagedFileAreKept) {
    // A save in the dialog: refused, the file as it was, the format in memory
    // as the file holds it, the boxes as typed.
    QByteArray formats;
    // Each record is a text padded to 360 bytes by Ansi::fixed plus layout byte 1, ten in all,
    // making a valid 3610-byte file.
    for (int k = 0; k < 10; ++k) formats += Ansi::fixed(QStringLiteral("Format salvat %1").arg(k + 1), 360) + '\x01';
    writeFile(QStringLiteral("format.cfg"), formats);
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    boxes().expect(QStringLiteral("Fisierul format.cfg nu poate fi scris!\r\nFisierul format.cfg nu a putut fi scris "
                                  "(discul este plin); fisierul anterior a ramas neschimbat."));
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.Text1[1]->setText(QStringLiteral("nou"));
        d.Salvare->trigger();
        EXPECT_EQ(d.Text1[1]->text(), QStringLiteral("nou"));
        d.Iesire->trigger();
    });
    frmAntet::Show();
    EXPECT_EQ(readFile(QStringLiteral("format.cfg")), formats);
    EXPECT_EQ(FormatePagina[0].Antet[1], TextFormat(QStringLiteral("Format salvat 1")));
    EXPECT_EQ(AntetTiparire[1], TextFormat(QStringLiteral("Format salvat 1")));

    // A damaged file: its copy aside cannot be written, so it is not replaced.
    const QByteArray damaged = formats.left(3000);
    writeFile(QStringLiteral("format.cfg"), damaged);
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    boxes().expectContaining(QStringLiteral("Fisierul format.cfg este deteriorat si nu poate fi inlocuit!\r\n"
                                            "Fisierul format.cfg.bad nu a putut fi scris (discul este plin)"));
    EXPECT_FALSE(CitireFormate());
    EXPECT_EQ(readFile(QStringLiteral("format.cfg")), damaged);
    // Because the copy failed, format.cfg is not overwritten and no partial .bad file is left
    // behind.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("format.cfg.bad"))));

    // The copy is made, the blank formats cannot be: the damaged file stays
    // and its copy holds the same bytes.
    FileWriter::failAt(FileWriter::Step::Sync, ENOSPC, 2);
    boxes().expectContaining(QStringLiteral("Fisierul format.cfg nu poate fi scris!"));
    // CitireFormate returns false, as in the case of an unwritable folder, and neither file has
    // been blanked.
    EXPECT_FALSE(CitireFormate());
    EXPECT_EQ(readFile(QStringLiteral("format.cfg")), damaged);
    EXPECT_EQ(readFile(QStringLiteral("format.cfg.bad")), damaged);
}
