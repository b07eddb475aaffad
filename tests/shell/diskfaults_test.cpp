// The boxes a user meets when the disk or the network drive under the
// database fails for a moment: at start-up, and while saving a document.
// Each names a disk or network error and says what to do; none sends the
// user to put a backup over a file that is whole, to ask for rights they
// have, or to a menu.
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <cerrno>
#include <map>
#include <utility>

#include "bvmfixture.h"
#include "diskfaults.h"
#include "fixtures.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/querytools.h"
#include "shell/startup.h"

namespace {

// What a box about a disk error must never hold: the advice for a missing,
// damaged or foreign file (a backup put in its place), for missing rights,
// a menu, or another file in the database's place.
void ExpectNoWrongAdvice(const QString& text, const std::string& where) {
    for (const char* gresit : {"nu a fost gasit", "nu exista", "drept de acces", "deteriorat", "copiati", "Mutati",
                               "refaceti", "Refacere", "Reparare", "meniul", "inlocuita", "nu a ajuns"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(gresit), Qt::CaseInsensitive)) << where << ": " << text.toStdString();
}

class StartupDiskFaults : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        Module1::Golire();
        saved_ = startupHooks();
        startupHooks() = StartupHooks{};
        startupHooks().showSplashAndSummary = [this] { ++summaries_; };
        writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0'));
        writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"x\"\r\n");
        writeFile(QStringLiteral("coduri.cfg"), "\"a\"\r\n\"F\"\r\n\"b\"\r\n\"C\"\r\n\"c\"\r\n\"R\"\r\n");
        copyShippedDatabase();
    }
    void TearDown() override {
        faults.clear();
        startupHooks() = saved_;
        resetGlobals();
        Module1::Golire();
        ProgramFolderTest::TearDown();
    }

    DiskFaults faults;
    int summaries_ = 0;
    StartupHooks saved_;
};

}  // namespace

// Met in use: the file's status unreadable for a moment was told as
// a missing file, with the advice to put a backup in its place.
TEST_F(StartupDiskFaults, ADatabaseTheDiskFailsToGiveIsToldAsADiskErrorAndStartsOnceTheDiskAnswers) {
    const QString text = QStringLiteral("Nu se poate deschide baza de date ") +
                         QDir::toNativeSeparators(file(QStringLiteral("tarv7.mdb"))) +
                         QStringLiteral(
                             "!\r\nFisierul nu a putut fi citit: discul sau legatura la retea a dat o eroare. "
                             "Fisierul poate fi intreg, asa ca nu il inlocuiti cu o copie de siguranta. Verificati "
                             "discul sau legatura la retea (sau anuntati responsabilul IT), apoi porniti din nou "
                             "programul.");
    const struct {
        const char* name;
        DiskFaults::Operation operation;
        int error;
        int times;
        int after;
        const char* detail;
    } cases[] = {
        {"status unreadable for a moment", DiskFaults::Status, EIO, 1, 0, "Input/output error"},
        {"status unreadable", DiskFaults::Status, EIO, DiskFaults::kAlways, 0, "Input/output error"},
        {"status of a network drive gone stale", DiskFaults::Status, ESTALE, 1, 0, "tarv7.mdb"},
        {"header unreadable for a moment", DiskFaults::Read, EIO, 1, 0, "tarv7.mdb"},
        {"pages unreadable", DiskFaults::Read, EIO, DiskFaults::kAlways, 0, "I/O error"},
        {"a page unreadable once the file is open", DiskFaults::Read, EIO, 1, 2, "I/O error"},
        {"status unreadable once the file is open", DiskFaults::Status, EIO, DiskFaults::kAlways, 2, "tarv7.mdb"},
    };
    const QByteArray before = readFile(QStringLiteral("tarv7.mdb"));
    for (const auto& c : cases) {
        faults.fail(c.operation, QStringLiteral("/tarv7.mdb"), c.error, c.times, c.after);
        boxes().clear();
        boxes().expect(text);
        {
            frmMain w;
            EXPECT_FALSE(w.Form_Load()) << c.name;
        }
        ASSERT_EQ(boxes().shown().size(), 1u) << c.name;
        const MsgBoxCall& box = boxes().shown()[0];
        EXPECT_EQ(box.prompt, text) << c.name << ": " << box.prompt.toStdString();
        EXPECT_EQ(box.title, QStringLiteral("Eroare operare...")) << c.name;
        EXPECT_EQ(box.buttons, vb::vbCritical) << c.name;
        EXPECT_TRUE(box.details.contains(QString::fromLatin1(c.detail))) << c.name << ": " << box.details.toStdString();
        EXPECT_TRUE(EnglishWords(box.prompt).isEmpty()) << c.name;
        ExpectNoWrongAdvice(box.prompt, c.name);
        EXPECT_EQ(summaries_, 0) << c.name;
        faults.clear();
        // The file is whole, and the next start uses it.
        EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), before) << c.name;
        boxes().clear();
        {
            frmMain w;
            EXPECT_TRUE(w.Form_Load()) << c.name;
        }
        EXPECT_EQ(summaries_, 1) << c.name;
        summaries_ = 0;
    }
}

namespace {
class BulletinDiskFaults : public BulletinTest {
protected:
    void TearDown() override {
        faults.clear();
        BulletinTest::TearDown();
    }
    DiskFaults faults;
};
}  // namespace

// Met in use: a journal the disk could not create was told as a
// missing access right ("Cereti responsabilului IT drept de citire si
// scriere"); the next save of the same run named it rightly.
TEST_F(BulletinDiskFaults, ASaveWhoseJournalOrStatusTheDiskFailsIsToldAsADiskErrorAndSavesOnceTheDiskAnswers) {
    const QString text = QStringLiteral(
        "Buletinul nu a fost salvat:\r\nFisierul bazei de date nu a putut fi citit sau scris: discul sau legatura "
        "la retea a dat o eroare. Verificati discul sau legatura la retea si incercati din nou; daca eroarea se "
        "repeta, anuntati responsabilul IT.");
    const struct {
        const char* name;
        DiskFaults::Operation operation;
        const char* file;
        int error;
        bool asked;  // the failure comes after the question, at the write
        const char* detail;
    } cases[] = {
        {"journal not created", DiskFaults::Open, "tarv7.mdb-journal", EIO, true, "Input/output error"},
        {"journal not written", DiskFaults::Write, "tarv7.mdb-journal", EIO, true, "disk I/O error"},
        {"status unreadable", DiskFaults::Status, "tarv7.mdb", EIO, false, "Input/output error"},
    };
    alege(2);
    w->GenerareBVM();
    // The numbers the window's showing reads on a thread of its own are read
    // before the disk fails: the failures are the save's.
    Bara::IncheiereCitireNumere();
    w->txtSef->setText(QStringLiteral("Vasile Sef"));
    w->txtReprezNume->setText(QStringLiteral("Maria Client"));
    w->txtLoc->setText(QStringLiteral("Sediu"));
    w->txtNrBVM->setText(QStringLiteral("7"));
    for (const auto& c : cases) {
        faults.fail(c.operation, QString::fromLatin1(c.file), c.error);
        if (c.asked) boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
        boxes().expect(text);
        w->SalvareBVM();
        faults.clear();
        const MsgBoxCall& box = boxes().shown().back();
        EXPECT_EQ(box.prompt, text) << c.name << ": " << box.prompt.toStdString();
        EXPECT_EQ(box.title, QStringLiteral("Eroare operare...")) << c.name;
        EXPECT_TRUE(box.details.contains(QString::fromLatin1(c.detail))) << c.name << ": " << box.details.toStdString();
        ExpectNoWrongAdvice(box.prompt, c.name);
        EXPECT_EQ(randuri(), 0) << c.name;
        EXPECT_EQ(aparat(2, "Ultima_verificare").toDate(), QDate(2023, 5, 1)) << c.name;
    }
    // Once the disk answers, the same bulletin saves.
    salveaza("7", QDate(2024, 3, 1));
    EXPECT_EQ(randuri(), 1);
}

// Whatever look at the database's status the disk fails during a bulletin's
// save, from the first on, the one box tells the truth: done (the bulletin
// is in the file), not done for a disk error (it is not), or done but not
// confirmed (it is, and the box says to check); never another file in the
// database's place, nor a file missing or damaged.
TEST_F(BulletinDiskFaults, AStatusTheDiskFailsToGiveAtAnyMomentOfASaveIsToldAsItIsOfTheFile) {
    const QString salvat = QStringLiteral(
        "Buletinul de Verificare Metrologica a fost salvat!\r\nAu fost actualizate datele din tabelul cu aparate.");
    const QString nesalvat = QStringLiteral("Buletinul nu a fost salvat:\r\nFisierul bazei de date nu a putut fi citit "
                                            "sau scris: discul sau legatura la retea a dat o eroare.");
    const QString neconfirmat = QStringLiteral("Programul nu a putut verifica daca aceasta salvare a ajuns in baza de date");
    int numar = 0;
    int looks = 0;
    // Saves a new bulletin with the disk failing as asked; its box and
    // whether its line is in the file.
    const auto salvare = [&](int after, int times) {
        // The stand-in register as a reload after a save leaves it.
        reg->SelectBD(QStringLiteral("&Aparate"), 1);
        alege(2);
        w->GenerareBVM();
        Bara::IncheiereCitireNumere();  // as above
        const QString nr = QStringLiteral("D-%1").arg(++numar);
        w->txtNrBVM->setText(nr);
        w->txtSef->setText(QStringLiteral("Vasile Sef"));
        w->txtReprezNume->setText(QStringLiteral("Maria Client"));
        w->txtLoc->setText(QStringLiteral("Sediu"));
        faults.fail(DiskFaults::Status, QStringLiteral("/tarv7.mdb"), EIO, times, after);
        boxes().clear();
        for (int i = 0; i < 4; ++i) boxes().expectAny(vb::vbYes);
        try {
            w->SalvareBVM();
        } catch (const dao::Error&) {
            // The stand-in register, which reloads after a save, has no box of its own.
        }
        looks = faults.seen();
        faults.clear();
        QStringList shown;
        for (const MsgBoxCall& b : boxes().shown())
            if (!b.prompt.startsWith(QStringLiteral("Sunteti sigur"))) shown << b.prompt;
        boxes().clear();
        return std::pair{shown, randuri(QStringLiteral("Numar = '%1'").arg(nr)) == 1};
    };
    ASSERT_EQ(salvare(0, 0), std::pair(QStringList{salvat}, true));  // counts the looks of a save
    ASSERT_GE(looks, 3);
    const int looksOfASave = looks;
    std::map<QString, int> told;
    for (const int times : {1, DiskFaults::kAlways}) {
        for (int after = 0; after < looksOfASave; ++after) {
            const std::string where = "look " + std::to_string(after + 1) + (times == 1 ? " fails" : " on fail");
            const auto [shown, inFile] = salvare(after, times);
            ASSERT_FALSE(shown.isEmpty()) << where;
            const QString& box = shown.front();
            for (const QString& b : shown) ExpectNoWrongAdvice(b, where);
            if (box == salvat) {
                // What failed after the save (the list of bulletin numbers
                // read again) is a disk error of its own.
                EXPECT_TRUE(inFile) << where;
                for (const QString& b : shown.mid(1))
                    EXPECT_TRUE(b.contains(QStringLiteral("discul sau legatura la retea"))) << where << ": " << b.toStdString();
                ++told["saved"];
            } else if (box.startsWith(neconfirmat)) {
                EXPECT_TRUE(inFile) << where;
                ++told["unconfirmed"];
            } else {
                EXPECT_TRUE(box.startsWith(nesalvat)) << where << ": " << box.toStdString();
                EXPECT_FALSE(inFile) << where;
                ++told["not saved"];
            }
        }
    }
    // Each of the three was met.
    EXPECT_EQ(told.size(), 3u);
}
