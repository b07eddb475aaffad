// The options dialog: the boxes from Setari, "Salvare" writing setari.cfg
// byte for byte, "Iesire" leaving everything as it was.
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QRadioButton>
#include <QTabBar>

#include <cerrno>

#include "fixtures.h"
#include "platform/runtime/filewriter.h"
#include "shell/frmset.h"
#include "shell/globals.h"
#include "shell/servicedialogs.h"
#include "shell/settingsfiles.h"

namespace {

// Tests for the frmSet options dialog. Each test sets the global Setari, or a setari.cfg in the
// test program folder, then shows the dialog through afisare and works its boxes and buttons
// inside the script callback. Afterwards it checks the file bytes, the globals and the message
// boxes shown. Expected records are built with octeti as little-endian 16-bit words. Message boxes
// must be queued with boxes().expect before the dialog runs, and TearDown fails any test that
// leaves a scripted dialog unused or that shows one nobody scripted.
const QString kSalvate = QStringLiteral("Setarile au fost salvate!");

class Options : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Globals are reset before each test so that Setari and OrderBy left by an earlier test
        // cannot leak into this one.
        resetGlobals();
        ServiceDialogs::clearScript();
    }
    void TearDown() override {
        // Each scripted dialog must have been used, so a test whose dialog never opened fails here
        // as well as in afisare.
        EXPECT_EQ(ServiceDialogs::pending(), 0u);
        EXPECT_TRUE(ServiceDialogs::unexpected().isEmpty());
        ServiceDialogs::clearScript();
        resetGlobals();
        ProgramFolderTest::TearDown();
    }
    // Shows the dialog and runs `answer` on it.
    void afisare(const std::function<void(frmSet&)>& answer) {
        bool ran = false;
        // The scripted callback runs in place of the dialog's modal loop, so answer sees the
        // dialog while it is open; the cast fails if another dialog type is shown.
        ServiceDialogs::script([&](QDialog& d) {
            answer(dynamic_cast<frmSet&>(d));
            ran = true;
        });
        frmSet::Afisare();
        // ran stays false if frmSet::Afisare returned without showing a dialog.
        EXPECT_TRUE(ran);
    }
    // Packs each value as a 16-bit little-endian word, low byte first, so -1 gives FF FF, 0 gives
    // 00 00 and 1 gives 01 00.
    static QByteArray octeti(std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values) {
            out.append(static_cast<char>(v & 0xFF));
            out.append(static_cast<char>((v >> 8) & 0xFF));
        }
        return out;
    }
};

}  // namespace

TEST_F(Options, LoadsTheBoxesFromSetari) {
    // Check1[i] is loaded from ZileLucru[i + 1]. Index 0 has no visible box, and any nonzero
    // value, such as the 1 at index 3, ticks its box.
    Setari.ZileLucru = {0, -1, 0, 1, 0, 0, 0, -1};
    Setari.PlanificareAutomata = 5;
    Setari.AfisareFunctionale = 0;
    afisare([](frmSet& f) {
        EXPECT_EQ(f.windowTitle(), "Optiuni program");
        if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
            f.grab().save(poze + QStringLiteral("/frmSet.png"));
        EXPECT_EQ(f.Tab1->count(), 1);
        EXPECT_EQ(f.Tab1->tabText(0), "Planificator");
        EXPECT_EQ(f.Salvare->text(), "Salvare");
        EXPECT_EQ(f.Salvare->toolTip(), "Salvare optiuni");
        EXPECT_EQ(f.Iesire->toolTip(), "Inchide fereastra");
        const bool expected[7] = {true, false, true, false, false, false, true};
        const char* captions[7] = {"Adauga LUNI",   "Adauga MARTI",   "Adauga MIERCURI", "Adauga JOI",
                                   "Adauga VINERI", "Adauga SIMBATA", "Adauga DUMINICA"};
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(f.Check1[i]->isChecked(), expected[i]) << i;
            EXPECT_EQ(f.Check1[i]->text(), captions[i]);
            EXPECT_TRUE(f.Check1[i]->isVisible());
            // Maps each box's bottom-right corner into dialog coordinates to prove that no caption
            // is clipped by the dialog's edge.
            EXPECT_TRUE(f.rect().contains(f.Check1[i]->mapTo(&f, f.Check1[i]->rect().bottomRight())));
        }
        EXPECT_TRUE(f.Check1[7]->isChecked());
        EXPECT_FALSE(f.Check1[7]->isVisible());
        EXPECT_TRUE(f.Option1[1]->isChecked());
        EXPECT_FALSE(f.Frame1[1]->isVisible());
        // Both frames sit at one position, so only the visible one decides what the tab shows.
        EXPECT_EQ(f.Frame1[1]->pos(), f.Frame1[0]->pos());
        // The one tab never changes the frame.
        f.Tab1_Click();
        EXPECT_EQ(f.indexCadru(), 0);
        EXPECT_TRUE(f.Frame1[0]->isVisible());
        EXPECT_FALSE(f.Frame1[1]->isVisible());
    });
}

TEST_F(Options, SaveWritesRecordOneByteForByteAndStaysOpen) {
    Setari.ZileLucru = {0, 0, -1, 0, 0, 0, 0, 0};
    Setari.PlanificareAutomata = 5;   // any value but 0 is written back as -1
    Setari.AfisareFunctionale = 1;    // any value but -1 is written back as 0
    OrderBy.clear();
    // Two saves are made, so two confirmations are queued; a third box would be reported as
    // unexpected.
    boxes().expect(kSalvate).expect(kSalvate);
    afisare([&](frmSet& f) {
        f.Check1[0]->setChecked(true);   // Monday
        f.Check1[1]->setChecked(false);  // Tuesday
        f.Check1[2]->setChecked(true);   // Wednesday
        f.Check1[6]->setChecked(true);   // Sunday
        f.Salvare->trigger();
        EXPECT_TRUE(f.isVisible());
        // Nine words: Monday to Sunday from Check1[0..6] (Thursday to Saturday stay 0 from
        // ZileLucru), then PlanificareAutomata 5 written as -1, then AfisareFunctionale 1 written
        // as 0.
        const QByteArray expected = octeti({-1, 0, -1, 0, 0, 0, -1, -1, 0});
        EXPECT_EQ(readFile("setari.cfg"), expected);
        // Saving again writes the same record; the file never grows.
        f.Salvare->trigger();
        EXPECT_EQ(readFile("setari.cfg"), expected);
        f.Iesire->trigger();
        EXPECT_FALSE(f.isVisible());
    });
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_EQ(boxes().shown()[0].buttons, vb::vbExclamation);
    EXPECT_EQ(boxes().shown()[0].title, "Tarvex");
    // After the save, memory matches the file, with days at indexes 1 to 7; index 0 is not written
    // and stays 0.
    EXPECT_EQ(Setari.ZileLucru, (std::array<int16_t, 8>{0, -1, 0, -1, 0, 0, 0, -1}));
    EXPECT_EQ(Setari.PlanificareAutomata, -1);
    EXPECT_EQ(Setari.AfisareFunctionale, 0);
    // The save also sets OrderBy, which was cleared above, so this catches a save that skips that
    // step.
    EXPECT_EQ(OrderBy, " order by [");
    // Start-up reads back what the dialog wrote.
    Setari = SetariRecord{};
    Module2::CitireSetari();
    EXPECT_EQ(Setari.ZileLucru, (std::array<int16_t, 8>{0, -1, 0, -1, 0, 0, 0, -1}));
    EXPECT_EQ(Setari.PlanificareAutomata, -1);
    EXPECT_EQ(Setari.AfisareFunctionale, 0);
}

TEST_F(Options, NoWeekdayWritesSevenZerosOverAnOlderFile) {
    // Seven days set, PlanificareAutomata 0 and AfisareFunctionale -1, so only the day words
    // change on save.
    writeFile("setari.cfg", octeti({-1, -1, -1, -1, -1, -1, -1, 0, -1}));
    Module2::CitireSetari();
    boxes().expect(kSalvate);
    afisare([](frmSet& f) {
        for (std::size_t i = 0; i < 7; ++i) f.Check1[i]->setChecked(false);
        // Toolbar button 1 acts as Salvare; button 2, used below, acts as Iesire.
        f.TB_ButtonClick(1);
    });
    EXPECT_EQ(readFile("setari.cfg"), octeti({0, 0, 0, 0, 0, 0, 0, 0, -1}));
    EXPECT_EQ(Setari.ZileLucru, (std::array<int16_t, 8>{}));
}

TEST_F(Options, IesireLeavesFileAndSetariUnchanged) {
    // With no file (a first start): nothing is created.
    afisare([](frmSet& f) {
        f.Check1[3]->setChecked(true);
        f.TB_ButtonClick(2);
        EXPECT_FALSE(f.isVisible());
    });
    // Closing without saving must not create the file, even though a box was ticked.
    EXPECT_FALSE(QFile::exists(file("setari.cfg")));
    EXPECT_EQ(Setari.ZileLucru, (std::array<int16_t, 8>{}));
    // With a file: its bytes stay.
    const QByteArray before = octeti({-1, 0, 0, 0, 0, 0, 0, 0, -1});
    writeFile("setari.cfg", before);
    Module2::CitireSetari();
    afisare([](frmSet& f) {
        f.Check1[0]->setChecked(false);
        f.Check1[4]->setChecked(true);
        f.Iesire->trigger();
    });
    EXPECT_EQ(readFile("setari.cfg"), before);
    // ZileLucru[1] and [5] come from Check1[0] and Check1[4], the two boxes changed before Iesire.
    EXPECT_EQ(Setari.ZileLucru[1], -1);
    EXPECT_EQ(Setari.ZileLucru[5], 0);
}

TEST_F(Options, AFileThatCannotBeWrittenIsReportedAndChangesNothing) {
    // A folder where setari.cfg belongs: it cannot be replaced by a file.
    ASSERT_TRUE(QDir(folder()).mkdir("setari.cfg"));
    Setari.ZileLucru = {0, -1, 0, 0, 0, 0, 0, 0};
    // The error text is matched only on containing the file name.
    boxes().expectContaining("setari");
    afisare([](frmSet& f) {
        f.Check1[0]->setChecked(false);
        f.Check1[5]->setChecked(true);
        f.Salvare->trigger();
        EXPECT_TRUE(f.isVisible());
    });
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(boxes().shown()[0].title, "Eroare operare...");
    // A failed save must not copy the boxes into Setari, so memory keeps the Tuesday value set
    // above.
    EXPECT_EQ(Setari.ZileLucru, (std::array<int16_t, 8>{0, -1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(QFileInfo(file("setari.cfg")).isDir());
}

TEST_F(Options, OnAFullDiskNothingIsSaidToBeSavedAndTheFileKeepsItsBytes) {
    // The write fails where a full disk makes it fail: the bytes, or only the
    // sync that should put them on the disk.
    for (const FileWriter::Step step : {FileWriter::Step::Write, FileWriter::Step::Sync}) {
        // The file is rewritten and read back on each pass, so the second step starts from the
        // same bytes.
        const QByteArray before = octeti({-1, -1, -1, -1, -1, 0, 0, -1, -1});
        writeFile("setari.cfg", before);
        Module2::CitireSetari();
        // Makes the chosen step of the next file write fail with ENOSPC.
        FileWriter::failAt(step, ENOSPC);
        boxes().expect("Setarile nu au fost salvate!\r\nFisierul setari.cfg nu a putut fi scris (discul este plin); "
                       "fisierul anterior a ramas neschimbat.");
        afisare([](frmSet& f) {
            f.Check1[0]->setChecked(false);
            f.Salvare->trigger();
        });
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        EXPECT_EQ(readFile("setari.cfg"), before);
        EXPECT_EQ(Setari.ZileLucru[1], -1) << "the options in memory stay as the file has them";
        // Hidden files are listed too, so a temporary file left beside setari.cfg by the failed
        // write would show up here.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"setari.cfg"});
    }
}
