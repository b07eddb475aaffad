// The settings files as start-up reads them: quoted-text form, coduri.cfg,
// cale_salvare.cfg, setari.cfg and unitate.cfg.
#include <QFile>
#include <QStringEncoder>
#include <QFileDevice>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"
#include "othercopy.h"
#include "platform/dao/dao.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "shell/globals.h"
#include "shell/quotedtext.h"
#include "shell/settingsfiles.h"

namespace {

const QByteArray kCoduriImplicite =
    "\"Fisa aparat\"\r\n\"QM-7.6-01-1\"\r\n"
    "\"Certificat etalonare\"\r\n\"QM-7.6-04-8\"\r\n"
    "\"Raport testare metrologica\"\r\n\"QM-7.6-04-7\"\r\n";
const QString kSetariLipsa = QStringLiteral("Fisierul de setari lipseste!\r\nVa rugam sa configurati programul (meniul Actiuni-Optiuni)!");

class SettingsFiles : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
    }
    void TearDown() override {
        resetGlobals();
        ProgramFolderTest::TearDown();
    }
};

}  // namespace

TEST(QuotedText, ReadsItemsAsInputDid) {
    struct Case {
        QByteArray bytes;
        QStringList items;
    } cases[] = {
        {"\"abc\"\r\n12\r\n", {"abc", "12"}},
        {"  \"a, b\"\r\n", {"a, b"}},                  // a comma inside quotes stays
        {"a, b\r\n", {"a", "b"}},                      // an unquoted item ends at a comma
        {"\"x\" junk,\"y\"\n", {"x", "y"}},            // after the closing quote, up to the comma
        {"1  \n\"c:\\\"", {"1", "c:\\"}},              // LF alone, no final line end
        {"\r\n\"b\"\r\n", {"", "b"}},                  // an empty line is an empty item
        {"\"unterminated\r\nnext\r\n", {"unterminated", "next"}},
        {"", {}},
        {"   ", {}},
        {"\"\xc8" "asa\"\r\n", {QStringLiteral("\u010Casa")}},  // Windows-1250
    };
    for (const Case& c : cases) {
        QuotedText::Reader reader(c.bytes);
        QStringList got;
        while (auto item = reader.next()) got << *item;
        EXPECT_EQ(got, c.items) << c.bytes.toStdString();
        EXPECT_TRUE(reader.atEnd());
    }
    QuotedText::Writer w;
    w.number(1).text(QStringLiteral("c:\\")).text(QStringLiteral("\u0218tefan"));
    EXPECT_EQ(w.bytes(), QByteArray("1\r\n\"c:\\\"\r\n\"\xaa" "tefan\"\r\n"));
}

TEST_F(SettingsFiles, CoduriMissingShortOrComplete) {
    // Missing: defaults, file written byte for byte.
    Module2::CitireCoduri();
    EXPECT_EQ(CoduriDocumente[0], QStringLiteral("QM-7.6-01-1"));
    EXPECT_EQ(CoduriDocumente[1], QStringLiteral("QM-7.6-04-8"));
    EXPECT_EQ(CoduriDocumente[2], QStringLiteral("QM-7.6-04-7"));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), kCoduriImplicite);

    // Complete: the codes are read, titles not compared, the file left alone.
    const QByteArray own = "\"x\"\r\n\"F-1\"\r\n\"y\"\r\n\"C, 2\"\r\n\"z\"\r\n\"R-3\"\r\n";
    writeFile(QStringLiteral("coduri.cfg"), own);
    Module2::CitireCoduri();
    EXPECT_EQ(CoduriDocumente, (std::array<QString, 3>{"F-1", "C, 2", "R-3"}));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), own);

    // Four items: all three codes become the defaults, six lines rewritten.
    writeFile(QStringLiteral("coduri.cfg"), "\"Fisa aparat\"\r\n\"A\"\r\n\"Certificat etalonare\"\r\n\"B\"\r\n");
    Module2::CitireCoduri();
    EXPECT_EQ(CoduriDocumente[0], QStringLiteral("QM-7.6-01-1"));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), kCoduriImplicite);

    // Empty file: the same.
    writeFile(QStringLiteral("coduri.cfg"), "");
    Module2::CitireCoduri();
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), kCoduriImplicite);
}

TEST_F(SettingsFiles, FilesThatCannotBeWrittenKeepTheDefaultsInMemory) {
    // A folder standing where the file belongs: nothing can be read or written there.
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("coduri.cfg")));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("cale_salvare.cfg")));
    // The failure to rewrite coduri.cfg is shown; start-up goes on. The
    // folder named cale_salvare.cfg counts as a damaged file, left alone.
    boxes().expect(QStringLiteral("Eroare sistem: 'Fisierul coduri.cfg nu a putut fi scris (este un dosar); "
                                  "nu a fost creat niciun fisier'.\r\nMutati dosarul in alt loc si porniti din nou "
                                  "programul; pana atunci documentele poarta codurile implicite."));
    Module2::CitireCoduri();
    EXPECT_EQ(CoduriDocumente[2], QStringLiteral("QM-7.6-04-7"));
    EXPECT_EQ(Module2::CitireCaleSalvare(), 1);
    EXPECT_EQ(CaleSalvare, QStringLiteral("c:\\"));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("coduri.cfg"))).isDir());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList());  // no stray temporary file
}

TEST_F(SettingsFiles, CaleSalvare) {
    struct Case {
        const char* name;
        QByteArray bytes;  // empty name of case "missing": no file
        bool present;
        int16_t result;
        int16_t flag;
        QString folder;
    } cases[] = {
        {"missing", {}, false, 1, 1, QStringLiteral("c:\\")},
        {"default flag", "1\r\n\"c:\\\"\r\n", true, 1, 1, QStringLiteral("c:\\")},
        {"flag 0", "0\r\n\"/srv/copii\"\r\n", true, 0, 0, QStringLiteral("/srv/copii")},
        {"flag -1", "-1\r\n\"d:\\backup\"\r\n", true, 0, -1, QStringLiteral("d:\\backup")},
        {"quoted flag", "\"0\"\r\n\"e:\\\"\r\n", true, 0, 0, QStringLiteral("e:\\")},
        {"flag no number", "abc\r\n\"d:\\\"\r\n", true, 1, 1, QStringLiteral("d:\\")},
        // Without a whole folder item the file names no folder: the warning
        // shows, whatever flag stands before it.
        {"one item", "0\r\n", true, 1, 1, QStringLiteral("c:\\")},
        {"cut before the folder", "0", true, 1, 1, QStringLiteral("c:\\")},
        {"cut inside the folder", "0\r\n\"d:\\copii\\la", true, 1, 1, QStringLiteral("c:\\")},
        {"empty folder", "0\r\n\"\"\r\n", true, 1, 1, QStringLiteral("c:\\")},
        {"folder without its line end", "0\r\n\"d:\\copii\"", true, 0, 0, QStringLiteral("d:\\copii")},
        {"empty", "", true, 1, 1, QStringLiteral("c:\\")},
        {"flag too large", "70000\r\n\"d:\\\"\r\n", true, 1, 1, QStringLiteral("d:\\")},
    };
    for (const Case& c : cases) {
        QFile::remove(file(QStringLiteral("cale_salvare.cfg")));
        if (c.present) writeFile(QStringLiteral("cale_salvare.cfg"), c.bytes);
        EXPECT_EQ(Module2::CitireCaleSalvare(), c.result) << c.name;
        EXPECT_EQ(CaleImplicita, c.flag) << c.name;
        EXPECT_EQ(CaleSalvare, c.folder) << c.name;
        // Only a missing file is created; a damaged one is left as it was.
        EXPECT_EQ(readFile(QStringLiteral("cale_salvare.cfg")), c.present ? c.bytes : QByteArray("1\r\n\"c:\\\"\r\n")) << c.name;
    }
}

TEST_F(SettingsFiles, SetariRecordLayout) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::array<int16_t, 7> zile;
        int16_t automata;
        int16_t functionale;
    } cases[] = {
        {"full", QByteArray::fromHex("ffff ffff ffff ffff ffff 0000 0000 ffff 0000"), {-1, -1, -1, -1, -1, 0, 0}, -1, 0},
        {"longer", QByteArray::fromHex("0000 ffff 0000 0000 0000 0000 0000 0000 ffff 1234"), {0, -1, 0, 0, 0, 0, 0}, 0, -1},
        {"short", QByteArray::fromHex("ffff ffff ff"), {-1, -1, 255, 0, 0, 0, 0}, 0, 0},
        {"empty", QByteArray(), {0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"odd values", QByteArray::fromHex("0100 0200 0000 0000 0000 0000 0080 0000 0000"), {1, 2, 0, 0, 0, 0, -32768}, 0, 0},
    };
    for (const Case& c : cases) {
        writeFile(QStringLiteral("setari.cfg"), c.bytes);
        OrderBy.clear();
        Module2::CitireSetari();
        for (int i = 1; i <= 7; ++i) EXPECT_EQ(Setari.ZileLucru[i], c.zile[i - 1]) << c.name << " day " << i;
        EXPECT_EQ(Setari.PlanificareAutomata, c.automata) << c.name;
        EXPECT_EQ(Setari.AfisareFunctionale, c.functionale) << c.name;
        EXPECT_EQ(OrderBy, QStringLiteral(" order by [")) << c.name;
        EXPECT_EQ(readFile(QStringLiteral("setari.cfg")), c.bytes) << c.name << ": start-up never writes it";
    }
}

TEST_F(SettingsFiles, SetariMissingShowsTheErrorAndKeepsDefaultsInMemory) {
    boxes().expect(kSetariLipsa);
    Setari.PlanificareAutomata = -1;
    Setari.ZileLucru[3] = -1;
    Module2::CitireSetari();
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown()[0].icon(), vb::vbCritical);
    EXPECT_EQ(boxes().shown()[0].buttonSet(), vb::vbOKOnly);
    EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Eroare program..."));
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(Setari.ZileLucru[i], 0);
    EXPECT_EQ(Setari.PlanificareAutomata, 0);
    EXPECT_EQ(Setari.AfisareFunctionale, -1);
    EXPECT_EQ(OrderBy, QStringLiteral(" order by ["));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("setari.cfg"))));

    // A folder of that name cannot be read as the file: the same box.
    QDir(folder()).mkdir(QStringLiteral("setari.cfg"));
    boxes().expect(kSetariLipsa);
    Module2::CitireSetari();
    EXPECT_EQ(Setari.AfisareFunctionale, -1);
}

TEST_F(SettingsFiles, SetariWrittenBackAsRecordOne) {
    Setari = SetariRecord{};
    Setari.ZileLucru = {0, -1, -1, -1, -1, -1, 0, 0};
    Setari.PlanificareAutomata = -1;
    Setari.AfisareFunctionale = 0;
    ASSERT_FALSE(Module2::ScriereSetari().has_value());
    EXPECT_EQ(readFile(QStringLiteral("setari.cfg")), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
    // A longer file keeps what follows record 1.
    writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0') + "tail");
    ASSERT_FALSE(Module2::ScriereSetari().has_value());
    EXPECT_EQ(readFile(QStringLiteral("setari.cfg")).mid(18), QByteArray("tail"));
    Module2::CitireSetari();
    EXPECT_EQ(Setari.PlanificareAutomata, -1);
    EXPECT_EQ(Setari.ZileLucru[6], 0);
}

TEST_F(SettingsFiles, NumeUnitateFromUnitateCfg) {
    NumeUnitate = QStringLiteral("old");
    Module2::CitireNumeUnitate();
    EXPECT_EQ(NumeUnitate, QString());
    writeFile(QStringLiteral("unitate.cfg"), "\"SC Metrologia, Bra\xBAov SRL\"\r\n");
    Module2::CitireNumeUnitate();
    EXPECT_EQ(NumeUnitate, QStringLiteral("SC Metrologia, Bra\u015Fov SRL"));
    writeFile(QStringLiteral("unitate.cfg"), "");
    boxes().expectContaining(QStringLiteral("nu da numele unitatii asa cum este scris: fisierul este gol."));
    Module2::CitireNumeUnitate();
    EXPECT_EQ(NumeUnitate, QString());
}

// The data folder's own file first; failing that, the one beside the
// executable (the program folder of a build started directly, which
// scripts/run.sh keeps apart from the data folder).
TEST_F(SettingsFiles, UnitateCfgInTheDataFolderElseBesideTheExecutable) {
    QTemporaryDir executabil;
    ASSERT_TRUE(executabil.isValid());
    ProgramFolder::setExecutableFolder(executabil.path());
    const auto scrie = [](const QString& cale, const QByteArray& octeti) {
        QFile f(cale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octeti);
    };
    const QString langaProgram = QDir(executabil.path()).filePath(QStringLiteral("unitate.cfg"));
    const struct {
        const char* name;
        const char* dateFolder;  // nullptr: no file there
        const char* besideProgram;
        const char* expected;
    } cases[] = {
        {"neither", nullptr, nullptr, ""},
        {"beside the executable only", nullptr, "\"Laborator Central\"\r\n", "Laborator Central"},
        {"both: the data folder's", "\"Laborator Cluj\"\r\n", "\"Laborator Central\"\r\n", "Laborator Cluj"},
        {"the data folder's only", "\"Laborator Cluj\"\n", nullptr, "Laborator Cluj"},
        // The data folder's file is the one read, even when it names nobody.
        {"an empty one in the data folder", "", "\"Laborator Central\"\r\n", ""},
    };
    for (const auto& c : cases) {
        QFile::remove(file(QStringLiteral("unitate.cfg")));
        QFile::remove(langaProgram);
        if (c.dateFolder) scrie(file(QStringLiteral("unitate.cfg")), c.dateFolder);
        if (c.besideProgram) scrie(langaProgram, c.besideProgram);
        // An empty file is told (it names the data folder's file).
        if (c.dateFolder && !*c.dateFolder)
            boxes().expectContaining(QDir::toNativeSeparators(file(QStringLiteral("unitate.cfg"))) +
                                     QStringLiteral(" nu da numele unitatii"));
        NumeUnitate = QStringLiteral("old");
        Module2::CitireNumeUnitate();
        EXPECT_EQ(NumeUnitate, QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(QuotedText, AQuotedItemCutShortIsNotWhole) {
    struct Case {
        QByteArray bytes;
        QList<bool> whole;
    } cases[] = {
        {"\"a\"\r\n\"b\"\r\n", {true, true}},
        {"\"a\"\r\n\"b\"", {true, true}},         // closed, only the line end missing
        {"\"a\"\r\n\"QM-7.6-0", {true, false}},   // cut inside the last item
        {"\"a\r\n\"b\"\r\n", {false, true}},      // a line that ends inside the quotes
        {"12\r\n3", {true, true}},                // bare items have no end mark
    };
    for (const Case& c : cases) {
        QuotedText::Reader reader(c.bytes);
        QList<bool> got;
        while (reader.next()) got << reader.whole();
        EXPECT_EQ(got, c.whole) << c.bytes.toStdString();
    }
}

TEST_F(SettingsFiles, AFileCutInsideItsLastItemIsNotReadAsIfWhole) {
    // coduri.cfg: the last code cut short makes the file incomplete: the
    // defaults, and the file written anew.
    writeFile(QStringLiteral("coduri.cfg"), "\"x\"\r\n\"F-1\"\r\n\"y\"\r\n\"C-2\"\r\n\"z\"\r\n\"R-3 rev");
    Module2::CitireCoduri();
    EXPECT_EQ(CoduriDocumente[2], QStringLiteral("QM-7.6-04-7"));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), kCoduriImplicite);

    // cale_salvare.cfg: a folder cut short is no folder; the file stays as it is.
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"d:\\copii\\lab");
    EXPECT_EQ(Module2::CitireCaleSalvare(), 1);
    EXPECT_EQ(CaleSalvare, QStringLiteral("c:\\"));

    // unitate.cfg: a name cut short is never printed as the organisation's name.
    writeFile(QStringLiteral("unitate.cfg"), "\"SC Metrologia Bra");
    boxes().expectContaining(QStringLiteral("nu are ghilimelele de inchidere"));
    Module2::CitireNumeUnitate();
    EXPECT_EQ(NumeUnitate, QString());
}

TEST_F(SettingsFiles, AFullDiskKeepsEverySettingsFileAsItWas) {
    // coduri.cfg damaged (to be rewritten), cale_salvare.cfg missing (to be
    // created), setari.cfg saved: each write fails as on a full disk.
    const QByteArray damaged = "\"Fisa aparat\"\r\n\"A\"\r\n";
    writeFile(QStringLiteral("coduri.cfg"), damaged);
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    boxes().expect(QStringLiteral("Eroare sistem: 'Fisierul coduri.cfg nu a putut fi scris (discul este plin); "
                                  "fisierul anterior a ramas neschimbat'.\r\nEliberati spatiu pe disc si porniti din "
                                  "nou programul; pana atunci documentele poarta codurile implicite."));
    Module2::CitireCoduri();
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare 61"));
    EXPECT_EQ(CoduriDocumente[0], QStringLiteral("QM-7.6-01-1"));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), damaged);

    FileWriter::failAt(FileWriter::Step::Sync, ENOSPC);
    boxes().expect(QStringLiteral("Eroare sistem: 'Fisierul cale_salvare.cfg nu a putut fi scris (discul este plin); "
                                  "nu a fost creat niciun fisier'.\r\nEliberati spatiu pe disc si porniti din nou "
                                  "programul; programul il face atunci."));
    EXPECT_EQ(Module2::CitireCaleSalvare(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("cale_salvare.cfg"))));

    const QByteArray setari = QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000");
    writeFile(QStringLiteral("setari.cfg"), setari);
    Setari.ZileLucru.fill(0);
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    const auto e = Module2::ScriereSetari();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->number, 61);
    EXPECT_EQ(readFile(QStringLiteral("setari.cfg")), setari);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"coduri.cfg", "setari.cfg"}));
}

// A settings file as the laboratory writes it, in whatever editor: UTF-8
// (what a Linux editor writes, with or without a byte order mark) or
// Windows-1250, the text between quotes or not, an address after commas.
// Every item comes back as it was typed. The program's own files (a
// forecast) are still read as Basic's Input # read them.
TEST(QuotedText, AFileWrittenByHandIsReadAsItsEditorWroteIt) {
    const auto utf16 = [](const QString& t, QStringConverter::Encoding order) { return QStringEncoder(order)(t) + QByteArray(); };
    const QString tara = QStringLiteral("Laboratorul SC \u0162ar\u0103 Nou\u0103 SA");  // Ţară Nouă
    const QByteArray taraUtf8 = tara.toUtf8();
    const QByteArray tara1250 = "Laboratorul SC \xDE" "ar\xE3 Nou\xE3 SA";
    const QString adresa = QStringLiteral("SC \u015Etiin\u0163a SA, Str. G\u0103rii 3, Ia\u015Fi");  // Ştiinţa, Gării, Iaşi
    const QString virgulaJos = QStringLiteral("Laborator \u0218tef\u0103ne\u0219ti, \u021Aicleni");   // Ștefănești, Țicleni
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList items;
    } cases[] = {
        {"UTF-8, quoted", '"' + taraUtf8 + "\"\n", {tara}},
        {"Windows-1250, quoted", '"' + tara1250 + "\"\r\n", {tara}},
        {"UTF-8 with a byte order mark", bom + '"' + taraUtf8 + "\"\r\n", {tara}},
        {"UTF-8 with a byte order mark, unquoted", bom + taraUtf8 + "\n", {tara}},
        {"UTF-8, unquoted, commas", adresa.toUtf8() + "\n", {adresa}},
        {"Windows-1250, unquoted, commas", "SC \xAAtiin\xFE" "a SA, Str. G\xE3rii 3, Ia\xBAi\r\n", {adresa}},
        {"UTF-8, unquoted, no line end", adresa.toUtf8(), {adresa}},
        {"UTF-8, quoted, commas", '"' + adresa.toUtf8() + "\"\r\n", {adresa}},
        {"comma-below letters", virgulaJos.toUtf8() + "\r\n", {virgulaJos}},
        {"an apostrophe", "\"Laboratorul d'Est, Bistri\xC8\x9B" "a\"\n", {QStringLiteral("Laboratorul d'Est, Bistri\u021Ba")}},
        {"quotes inside the name", "\"SC \"Alfa\" SRL, Cluj\"\r\n", {QStringLiteral("SC \"Alfa\" SRL, Cluj")}},
        {"quotes inside an unquoted name", "SC \"Alfa\" SRL, Cluj\r\n", {QStringLiteral("SC \"Alfa\" SRL, Cluj")}},
        // Input #'s forms stay: a bare item before a quoted one on its line,
        // two quoted items, a flag then a folder.
        {"flag and folder on one line", "0,\"d:\\copii\"\r\n", {"0", "d:\\copii"}},
        {"two quoted items", "\"Fisa aparat\",\"QM-1\"\r\n", {"Fisa aparat", "QM-1"}},
        {"flag then an unquoted folder", "0\r\n/srv/copii, arhiva\r\n", {"0", "/srv/copii, arhiva"}},
        {"a line of blanks", "   \r\n\"b\"\r\n", {"", "b"}},
        // Bytes that are no UTF-8 (an overlong form, a stray byte) are Windows-1250.
        {"no UTF-8: Windows-1250", "\"\xC0\xAF\x80\"\r\n", {QStringLiteral("\u0154\u017B\u20AC")}},
        // UTF-16 saved without its byte order mark, known by the zero bytes of its ASCII text.
        {"UTF-16LE without its mark", utf16(tara, QStringConverter::Utf16LE), {tara}},
        {"UTF-16BE without its mark", utf16(tara, QStringConverter::Utf16BE), {tara}},
        {"UTF-16LE without its mark, two items", utf16(QStringLiteral("0\r\n\"d:\\c\u0103i\"\r\n"), QStringConverter::Utf16LE),
         {"0", QStringLiteral("d:\\c\u0103i")}},
    };
    for (const auto& c : cases) {
        QuotedText::Reader reader(c.bytes, QuotedText::Reader::Form::Hand);
        QStringList got;
        while (auto item = reader.next()) got << *item;
        EXPECT_EQ(got, c.items) << c.name;
    }
    // Zero bytes in no UTF-16 (UTF-32 here) are no text the reader knows: it says so.
    QuotedText::Reader utf32(QByteArray("\"\0\0\0a\0\0\0\"\0\0\0", 12), QuotedText::Reader::Form::Hand);
    EXPECT_TRUE(utf32.unknownEncoding());
    const auto item = utf32.next();
    ASSERT_TRUE(item);
    EXPECT_TRUE(QuotedText::holdsControl(*item));
    for (const auto& c : cases) EXPECT_FALSE(QuotedText::Reader(c.bytes, QuotedText::Reader::Form::Hand).unknownEncoding()) << c.name;
    // The program's own file: Windows-1250 and Input #, whatever the bytes.
    QuotedText::Reader program(adresa.toUtf8() + "\r\n");
    EXPECT_EQ(program.next(), QStringLiteral("SC \u0139\u017Etiin\u0139\u0141a SA"));
}

// The three settings files the laboratory edits by hand, as a Linux editor
// saves them (UTF-8), as Windows did (Windows-1250), and as Notepad's
// "Unicode" and PowerShell's ">" do (UTF-16 with its byte order mark, or an
// editor that saves it without the mark, little
// or big end first, CR LF): read back whole.
TEST_F(SettingsFiles, EveryFileTheLaboratoryEditsIsReadInTheFormItsEditorWrote) {
    const QString unitate = QStringLiteral("Laboratorul de Metrologie SC \u0162ar\u0103 Nou\u0103 SA, Str. G\u0103rii 3, Ia\u015Fi");
    const QString cod = QStringLiteral("QM-7.6-04-8 \u00EEnc\u0103lzire");
    const QString dosar = QStringLiteral("/srv/copii/\u0218tiin\u021B\u0103");
    enum class Forma { Utf8, Ansi, Utf16LE, Utf16BE, Utf16LEFaraMarca, Utf16BEFaraMarca };
    for (const Forma forma : {Forma::Utf8, Forma::Ansi, Forma::Utf16LE, Forma::Utf16BE, Forma::Utf16LEFaraMarca,
                              Forma::Utf16BEFaraMarca}) {
        SCOPED_TRACE(static_cast<int>(forma));
        const bool utf8 = forma != Forma::Ansi;
        const auto bytes = [forma](QString t) -> QByteArray {
            switch (forma) {
            case Forma::Utf8: return t.toUtf8();
            case Forma::Ansi: return Ansi::encode(t);
            default: break;
            }
            t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            const bool le = forma == Forma::Utf16LE || forma == Forma::Utf16LEFaraMarca;
            const bool marca = forma == Forma::Utf16LE || forma == Forma::Utf16BE;
            QStringEncoder e(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             marca ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            return e(t);
        };
        writeFile(QStringLiteral("unitate.cfg"), bytes(unitate) + "\n");
        writeFile(QStringLiteral("coduri.cfg"), bytes(QStringLiteral("Fisa aparat\nQM-1\nCertificat etalonare\n") + cod +
                                                      QStringLiteral("\nRaport testare metrologica\nQM-3\n")));
        writeFile(QStringLiteral("cale_salvare.cfg"), bytes(QStringLiteral("0\n\"") + dosar + QStringLiteral("\"\n")));
        const QByteArray coduri = readFile(QStringLiteral("coduri.cfg"));
        Module2::CitireNumeUnitate();
        Module2::CitireCoduri();
        EXPECT_EQ(Module2::CitireCaleSalvare(), 0);
        // The cedilla and comma-below forms of Windows-1250 are the only ones it has.
        EXPECT_EQ(NumeUnitate, utf8 ? unitate : Ansi::cedila(unitate));
        EXPECT_EQ(CoduriDocumente[1], utf8 ? cod : Ansi::cedila(cod));
        EXPECT_EQ(CaleSalvare, utf8 ? dosar : Ansi::cedila(dosar));
        EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), coduri);  // read, not rewritten
    }
}

// coduri.cfg and cale_salvare.cfg whose items are no printable text (an
// encoding the reader does not know, a control character in an item): one
// box naming the file and how to save it, the defaults meanwhile, and the
// file kept as the laboratory left it. No control character reaches a code
// or the folder.
TEST_F(SettingsFiles, ACodesOrSaveFolderFileThatIsNoTextIsToldAndKept) {
    const auto utf32 = [](const QString& t) { return QStringEncoder(QStringConverter::Utf32LE)(t) + QByteArray(); };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } coduri[] = {
        {"UTF-32", utf32(QStringLiteral("\"Fisa aparat\"\r\n\"QM-1\"\r\n\"Certificat etalonare\"\r\n\"QM-2\"\r\n"
                                        "\"Raport testare metrologica\"\r\n\"QM-3\"\r\n")),
         "codificare pe care programul nu o citeste"},
        {"a tab in a code", "\"Fisa aparat\"\r\n\"QM-1\"\r\n\"Certificat etalonare\"\r\n\"QM\t2\"\r\n"
                            "\"Raport testare metrologica\"\r\n\"QM-3\"\r\n",
         "un cod contine caractere de control"},
        {"zero bytes in no order", QByteArray("\"Q\0M\"\0\0\r\n", 9), "codificare pe care programul nu o citeste"},
    };
    for (const auto& c : coduri) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("coduri.cfg"), c.bytes);
        boxes().clear();
        boxes().expectAny();
        Module2::CitireCoduri();
        EXPECT_EQ(CoduriDocumente, (std::array<QString, 3>{"QM-7.6-01-1", "QM-7.6-04-8", "QM-7.6-04-7"}));
        EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")), c.bytes);
        ASSERT_EQ(boxes().shown().size(), 1u);
        const MsgBoxCall& box = boxes().shown()[0];
        EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Fisierul ") +
                                          QDir::toNativeSeparators(file(QStringLiteral("coduri.cfg"))) +
                                          QStringLiteral(" nu poate fi citit: ")))
            << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains(QString::fromLatin1(c.reason))) << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("Salvati fisierul ca text (UTF-8, UTF-16 sau Windows-1250)")));
        EXPECT_TRUE(box.prompt.endsWith(QStringLiteral("documentele poarta codurile implicite.")));
        EXPECT_EQ(box.title, QStringLiteral("Atentie..."));
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cale[] = {
        {"UTF-32", utf32(QStringLiteral("0\r\n\"/srv/copii\"\r\n"))},
        {"a tab in the folder", "0\r\n\"/srv/co\tpii\"\r\n"},
        {"a control character in the flag", "0\x01\r\n\"/srv/copii\"\r\n"},
    };
    for (const auto& c : cale) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("cale_salvare.cfg"), c.bytes);
        boxes().clear();
        boxes().expectAny();
        // The folder is not read: the warning of the default folder keeps showing.
        EXPECT_EQ(Module2::CitireCaleSalvare(), 1);
        EXPECT_EQ(CaleSalvare, QStringLiteral("c:\\"));
        EXPECT_EQ(readFile(QStringLiteral("cale_salvare.cfg")), c.bytes);
        ASSERT_EQ(boxes().shown().size(), 1u);
        EXPECT_TRUE(boxes().shown()[0].prompt.contains(QStringLiteral("cale_salvare.cfg nu poate fi citit: ")));
    }
    boxes().clear();
}

// A unitate.cfg that gives no name, or not the name as written, is told at
// start-up in one box naming the file and what to write in it; the
// documents then carry what was read (no name, or the quoted part).
TEST_F(SettingsFiles, AUnitateCfgThatGivesNoNameAsWrittenIsToldInOneBox) {
    const auto utf16 = [](const QString& t) -> QByteArray {
        QStringEncoder e(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QByteArray b = e(t);
        return b.isEmpty() ? QByteArray("\xFF\xFE") : b;  // the mark alone
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;  // nullptr: no box
        QString expected;
    } cases[] = {
        {"empty file", "", "fisierul este gol", ""},
        {"empty UTF-16 file", utf16(QString()), "fisierul este gol", ""},
        {"blank first line", "\r\n\"Laborator Alfa\"\r\n", "prima linie este goala", ""},
        {"blanks only", "   \t \n", "prima linie este goala", ""},
        {"text after the closing quote", "\"Laborator Alfa\" SRL, Cluj\r\n",
         "dupa ghilimelele de inchidere, prima linie mai are text", "Laborator Alfa"},
        {"another item after a comma", "\"Laborator Alfa\", \"Cluj\"\n",
         "dupa ghilimelele de inchidere, prima linie mai are text", "Laborator Alfa"},
        {"no closing quote", "\"Laborator Alfa SRL\r\n", "nu are ghilimelele de inchidere", ""},
        {"a tab inside", "\"Laborator\tAlfa\"\r\n", "caractere de control", ""},
        {"UTF-32, an encoding it does not read", QByteArray("L\0\0\0a\0\0\0b\0\0\0\r\0\0\0\n\0\0\0", 20),
         "caractere de control", ""},
        {"UTF-16 without its mark", QByteArray("L\0a\0b\0\r\0\n\0", 10), nullptr, "Lab"},
        {"whole line, commas", "Laborator Alfa SRL, Cluj\r\n", nullptr, "Laborator Alfa SRL, Cluj"},
        {"quoted with quotes inside", "\"SC \"Alfa\" SRL\"\r\n", nullptr, "SC \"Alfa\" SRL"},
        {"UTF-16 name", utf16(QStringLiteral("\"Laborator \u021Aar\u0103\"\r\n")), nullptr,
         QStringLiteral("Laborator \u021Aar\u0103")},
    };
    const QString cale = QDir::toNativeSeparators(file(QStringLiteral("unitate.cfg")));
    for (const auto& c : cases) {
        writeFile(QStringLiteral("unitate.cfg"), c.bytes);
        boxes().clear();
        if (c.reason) boxes().expectAny();
        NumeUnitate = QStringLiteral("old");
        Module2::CitireNumeUnitate();
        EXPECT_EQ(NumeUnitate, c.expected) << c.name;
        ASSERT_EQ(boxes().shown().size(), c.reason ? 1u : 0u) << c.name;
        if (!c.reason) continue;
        const MsgBoxCall& box = boxes().shown()[0];
        EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("Fisierul ") + cale + QStringLiteral(" nu da numele unitatii")))
            << c.name;
        EXPECT_TRUE(box.prompt.contains(QString::fromLatin1(c.reason))) << c.name << ": " << box.prompt.toStdString();
        // What to write, and what the documents carry meanwhile.
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("Scrieti pe prima linie a fisierului numele intreg al unitatii")))
            << c.name;
        EXPECT_TRUE(box.prompt.endsWith(c.expected.isEmpty()
                                            ? QStringLiteral("fara numele unitatii.")
                                            : QStringLiteral("poarta numele \"") + c.expected + QStringLiteral("\".")))
            << c.name;
        EXPECT_EQ(box.title, QStringLiteral("Atentie...")) << c.name;
        EXPECT_TRUE(boxes().unexpected().isEmpty()) << c.name;
    }
    boxes().clear();
}

// The README's recipe for several workstations: one data folder owned by the
// laboratory's group with its set-group bit, and a umask of 002 for every
// user. The first start (scripts/datafolder.sh, the step of scripts/run.sh
// that makes the data folder) and the program's own files take the umask as
// any new file does, so that every file there, the database first, is the
// group's to write; as the administrator, a second user of the group then
// saves into the database and rewrites a settings file.
TEST_F(SettingsFiles, TheFirstStartInAFolderSharedByAGroupMakesEveryFileTheGroupsToWrite) {
    const bool administrator = ::geteuid() == 0;
    const gid_t laborator = administrator ? otherGroup() : ::getegid();
    const QString comun = file(QStringLiteral("comun"));
    const QString date = comun + QStringLiteral("/Tarvex30");
    const auto cale = [](const QString& p) { return QFile::encodeName(p); };
    ASSERT_EQ(::chmod(cale(folder()).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(cale(comun).constData(), 0775), 0);
    if (administrator) {
        ASSERT_EQ(::chown(cale(comun).constData(), static_cast<uid_t>(-1), laborator), 0);
    }
    ASSERT_EQ(::chmod(cale(comun).constData(), 02775), 0);
    const auto stare = [&](const QString& nume) {
        struct stat st {};
        EXPECT_EQ(::stat(cale(date + u'/' + nume).constData(), &st), 0) << nume.toStdString();
        return st;
    };

    const mode_t umaskVechi = ::umask(002);
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(TARVEX_SOURCE_DIR "/scripts/datafolder.sh"), date,
                                          QStringLiteral(TARVEX_SHIPPED_DB)});
    ASSERT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // What the program makes at its first start there: the settings files,
    // and the journal of a write (SQLite gives it the database's mode).
    ProgramFolder::setPath(date);
    Module2::CitireCoduri();
    boxes().expectContaining(QStringLiteral("Cale salvare"));
    EXPECT_EQ(Module2::CitireCaleSalvare(), 1);
    boxes().clear();
    Setari = SetariRecord{};
    EXPECT_FALSE(Module2::ScriereSetari());
    mode_t jurnal = 0;
    {
        auto db = dao::Database::open(date + QStringLiteral("/tarv7.mdb"));
        dao::Transaction t = db->begin();
        db->execute(QStringLiteral("UPDATE TAparate SET Observatii = 'prima' WHERE Nr_crt = 1"));
        jurnal = stare(QStringLiteral("tarv7.mdb-journal")).st_mode & 07777;
        t.commit();
    }
    ::umask(umaskVechi);

    EXPECT_EQ(stare(QString()).st_mode & 07777, 02775u);  // the folder keeps the set-group bit
    EXPECT_EQ(jurnal, 0664u);
    for (const char* nume : {"tarv7.mdb", "coduri.cfg", "cale_salvare.cfg", "setari.cfg"}) {
        const struct stat st = stare(QString::fromLatin1(nume));
        EXPECT_EQ(st.st_mode & 07777, 0664u) << nume;
        EXPECT_EQ(st.st_gid, laborator) << nume;
    }
    // The shipped database was copied, not its mode: its content is the same.
    QFile livrata(QStringLiteral(TARVEX_SHIPPED_DB));
    ASSERT_TRUE(livrata.open(QIODevice::ReadOnly));
    {
        QFile facuta(date + QStringLiteral("/tarv7.mdb"));
        ASSERT_TRUE(facuta.open(QIODevice::ReadOnly));
        EXPECT_EQ(facuta.size(), livrata.size());
    }
    if (!administrator) GTEST_SKIP() << "a second user of the group needs the administrator";

    // A second user of the laboratory's group, with that group alone.
    OtherCopy alt([&](OtherCopy&) {
        if (!OtherCopy::becomeUser(OtherCopy::nobody(), laborator)) return 3;
        ::umask(002);
        try {
            auto db = dao::Database::open(date + QStringLiteral("/tarv7.mdb"));
            db->execute(QStringLiteral("UPDATE TAparate SET Observatii = 'a doua' WHERE Nr_crt = 1"));
        } catch (const dao::Error&) {
            return 4;
        }
        if (FileWriter::write(date + QStringLiteral("/coduri.cfg"), kCoduriImplicite)) return 5;
        return 0;
    });
    EXPECT_EQ(alt.wait(), 0);
    auto db = dao::Database::open(date + QStringLiteral("/tarv7.mdb"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Observatii FROM TAparate WHERE Nr_crt = 1")).toString(),
              QStringLiteral("a doua"));
    const struct stat coduri = stare(QStringLiteral("coduri.cfg"));
    EXPECT_EQ(coduri.st_mode & 07777, 0664u);
    EXPECT_EQ(coduri.st_gid, laborator);
}
