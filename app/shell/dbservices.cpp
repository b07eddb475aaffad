#include "shell/dbservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <sqlite3.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/longwork.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/documentservices.h"
#include "shell/numarbuletin.h"
#include "shell/shippedschema.h"
#include "shell/startup.h"
#include "shell/windowkit.h"

namespace ServiciiBD {

namespace {

const QString kBaza = QStringLiteral("tarv7.mdb");
const QString kLucru = QStringLiteral("ntarv7.mdb");

QString nume(const QString& cale) { return QFileInfo(cale).fileName(); }
QString aratat(const QString& cale) { return QDir::toNativeSeparators(QFileInfo(cale).absoluteFilePath()); }

// True when no file stands at `cale` (nothing, or a folder), as the system
// says; a status the disk cannot give says nothing of it.
bool lipseste(const QString& cale) {
    struct stat st {};
    if (::stat(QFile::encodeName(cale).constData(), &st) == 0) return !S_ISREG(st.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

EroareFisier negasit(const QString& cale) {
    return {53, QStringLiteral("Fisierul ") + nume(cale) + QStringLiteral(" nu a fost gasit"), std::nullopt, false, {}};
}
// Whether this user truly lacks the right to read the file at `cale` (or
// to reach it through its folder), as the system answers a look at them.
bool faraDreptCitire(const QString& cale) {
    const auto refuzat = [](const QByteArray& c, int mod) {
        return ::access(c.constData(), mod) != 0 && (errno == EACCES || errno == EPERM);
    };
    return refuzat(QFile::encodeName(QFileInfo(cale).absolutePath()), X_OK) || refuzat(QFile::encodeName(cale), R_OK);
}

// A file that cannot be read (a backup, the journal beside it), from the
// system's error: what happened and what to do, the file named. A file
// truly not there is not found; a right counts only where it truly lacks;
// any other cause is the disk's or the network's, about which the file
// says nothing: the advice is to check them and try again, never to give
// the file up. (A box puts it between quotes: no full stop.)
EroareFisier necitit(const QString& cale, int err) {
    if (err == ENOENT || err == ENOTDIR) return negasit(cale);
    const bool drept = (err == EACCES || err == EPERM) && faraDreptCitire(cale);
    return {drept ? 70 : 75,
            QStringLiteral("Fisierul ") + nume(cale) +
                (drept ? QStringLiteral(" nu poate fi citit: nu aveti drept de citire la el sau la dosarul lui. Cereti "
                                        "responsabilului IT acest drept, apoi incercati din nou")
                       : QStringLiteral(" nu poate fi citit: discul sau legatura la retea a dat o eroare. Verificati "
                                        "discul sau legatura la retea si incercati din nou")),
            std::nullopt, false, {}};
}

// Removes the file at `cale` (a link itself, not what it leads to): true
// when none stays. Asked of the system directly, whatever a look at its
// status would say (a status the disk cannot give is no absent file).
bool sterge(const QString& cale) {
    return ::unlink(QFile::encodeName(cale).constData()) == 0 || errno == ENOENT || errno == ENOTDIR;
}

// A description as the last sentence of a box: with its full stop.
QString propozitie(QString text) {
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}
EroareFisier scriere(const FileWriter::Failure& f) { return {f.number, f.message(), f, false, {}}; }

// What to do about a backup that could not be written where the user chose.
// (The box puts the description between quotes and ends it: no full stop.)
QString sfatCopie(int numar) {
    switch (numar) {
    case 61:
        return QStringLiteral("Eliberati spatiu pe acel disc sau alegeti alt dosar, apoi incercati din nou");
    case 70:
        return QStringLiteral("Alegeti un dosar in care aveti drept de scriere sau cereti responsabilului IT acest "
                              "drept, apoi incercati din nou");
    case 76:
        return QStringLiteral("Alegeti un dosar care exista, apoi incercati din nou");
    default:
        return QStringLiteral("Verificati discul sau legatura la retea, sau alegeti alt dosar, apoi incercati din nou");
    }
}

// The backup's failure to write its file, with what to do.
EroareFisier scriereCopie(const FileWriter::Failure& f) {
    return {f.number, f.message() + QStringLiteral(". ") + sfatCopie(f.number), f, false, {}};
}

// A sentence without its full stop, for the middle of a box's description.
QString faraPunct(QString text) {
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// The Basic run time's number of a file failure the engine met on the
// backup's own file, and its description; `recitire`: as the copy was read
// back to be checked.
EroareFisier scriereCopieBaza(const dao::Error& e, const QString& destinatie, bool recitire = false) {
    int numar = 75;
    QString descriere = recitire ? QStringLiteral("copia scrisa nu a putut fi citita inapoi pentru verificare: eroare de "
                                                  "disc sau de retea")
                                 : QStringLiteral("eroare de disc sau de retea");
    switch (e.kind()) {
    case dao::Error::Kind::Full:
        numar = 61;
        descriere = QStringLiteral("discul este plin sau s-a atins cota de spatiu a utilizatorului");
        break;
    case dao::Error::Kind::TooLarge:
        numar = 61;
        descriere = QStringLiteral("fisierul ar depasi marimea maxima permisa programului de sistem");
        break;
    case dao::Error::Kind::ReadOnly:
    case dao::Error::Kind::NoAccess:
        numar = 70;
        descriere = QStringLiteral("nu aveti drept de scriere");
        break;
    default:
        break;
    }
    const FileWriter::Failure f{numar, descriere, destinatie, QFileInfo::exists(destinatie), {}};
    if (e.kind() == dao::Error::Kind::TooLarge)
        return {numar, f.message() + QStringLiteral(". Cereti responsabilului IT sa ridice limita de marime a "
                                                    "fisierelor sau alegeti un fisier pe alt disc, apoi incercati din nou"),
                f, false, {}};
    return scriereCopie(f);
}

// A backup refused because the database is damaged: one description that
// says so, what became of the file chosen, and what to do.
EroareFisier copieDeteriorata(const QString& baza, const QString& destinatie, bool exista, const QString& constatari) {
    EroareFisier e;
    e.numar = 75;
    e.deteriorata = true;
    e.constatari = constatari;
    e.descriere =
        QStringLiteral("Baza de date nu a fost salvata in fisierul ") + aratat(destinatie) +
        QStringLiteral(": baza de date este deteriorata (nu trece verificarea integritatii), iar o copie a ei nu ar "
                       "putea fi folosita la refacere.") +
        vb::vbCrLf +
        (exista ? QStringLiteral("Copia de siguranta anterioara din acest fisier a ramas neschimbata; pastrati-o.")
                : QStringLiteral("Nu a fost creat niciun fisier.")) +
        vb::vbCrLf +
        (dao::repairRefused(baza)
             ? QStringLiteral("Programul nu poate repara baza de date. Refaceti baza de date din cea mai recenta copie "
                              "de siguranta buna (meniul Fisier-Refacere baza de date) si anuntati responsabilul IT.")
             : QStringLiteral("Reparati baza de date (meniul Fisier-Reparare baza de date), apoi salvati-o din nou. "
                              "Daca repararea nu reuseste, refaceti baza de date din cea mai recenta copie de "
                              "siguranta buna (meniul Fisier-Refacere baza de date) si anuntati responsabilul IT."));
    return e;
}

// The copy of `sursa` into the temporary file of `copie` (a Replacement
// opened already), whole; nothing when done. A copy only read and thrown
// away (`deCitit`) is not synced: nothing of it has to outlast a power cut.
std::optional<EroareFisier> copiereInTemporar(const QString& sursa, FileWriter::Replacement& copie,
                                              bool deCitit = false) {
    // The system's own calls, so that each failure keeps its cause.
    const QByteArray cale = QFile::encodeName(sursa);
    struct stat st {};
    if (::stat(cale.constData(), &st) != 0) return necitit(sursa, errno);
    if (!S_ISREG(st.st_mode)) return negasit(sursa);
    const int fd = ::open(cale.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return necitit(sursa, errno);
    const struct Inchidere {
        int fd;
        ~Inchidere() { ::close(fd); }
    } inchidere{fd};
    std::vector<char> bloc(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, bloc.data(), bloc.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return necitit(sursa, errno);
        if (n == 0) break;
        if (auto e = copie.write(bloc.data(), n)) return scriere(*e);
    }
    if (auto e = deCitit ? copie.closeUnsynced() : copie.close()) return scriere(*e);
    return std::nullopt;
}

// What to do about a disk error in the database's folder (the database, or
// the work file beside it).
const QString kSfatDisc = QStringLiteral("Verificati discul sau legatura la retea si incercati din nou.");

// A table of the database that cannot be read whole: why the repair cannot
// mend the file, and what to do.
// What a repair cannot mend, named, and where to go instead: the last
// backup and IT, never the repair again.
const QString kSfatNereparabil = QStringLiteral(
    "Refaceti baza de date dintr-o copie de siguranta (meniul Fisier-Refacere baza de date) si anuntati "
    "responsabilul IT.");

QString tabelNecitit(const dao::Rebuild& r) {
    const QString& tabel = r.unreadableTable;
    if (r.headerDamaged)
        return QStringLiteral("Antetul fisierului bazei de date (inceputul lui, care spune cum este asezat) este "
                              "deteriorat, asa ca programul nu poate citi fisierul si nu il poate repara. ") +
               kSfatNereparabil;
    if (tabel.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Schema bazei de date (lista tabelelor si a indexurilor ei") +
               (r.damagedObject.isEmpty() ? QString() : QStringLiteral(", la ") + r.damagedObject) +
               QStringLiteral(") este deteriorata, asa ca programul nu poate sti ce contine fisierul si nu il poate "
                              "repara. ") +
               kSfatNereparabil;
    if (r.duplicateKeys)
        return QStringLiteral("Tabelul ") + tabel +
               QStringLiteral(" are randuri care se repeta acolo unde o cheie unica") +
               (r.damagedObject.isEmpty() ? QString() : QStringLiteral(" (") + r.damagedObject + QStringLiteral(")")) +
               QStringLiteral(" nu permite: programul nu poate alege care dintre ele sa le pastreze fara sa piarda "
                              "date. ") +
               kSfatNereparabil;
    return QStringLiteral("Tabelul ") + tabel +
           QStringLiteral(" nu poate fi citit in intregime: fisierul este deteriorat in paginile datelor, nu doar "
                          "intr-un index, si programul nu il poate repara fara sa piarda date. ") +
           kSfatNereparabil;
}

// A failure of the work on the database (taking it, writing the new content)
// as the user reads it.
Rezultat esec(const dao::Error& e) {
    Rezultat r;
    r.detalii = e.technical();
    if (e.kind() == dao::Error::Kind::Unconfirmed) {
        // The new content went in; only the look afterwards failed.
        r.motiv = QStringLiteral(
            "Continutul nou a fost scris in baza de date, dar programul nu a putut confirma ca fisierul tarv7.mdb este "
            "tot cel scris: starea lui nu a putut fi citita (discul sau legatura la retea a dat o eroare). Verificati "
            "discul sau legatura la retea, apoi inchideti programul, porniti-l din nou si verificati datele.");
        r.neschimbat = false;
        r.neconfirmat = true;
        return r;
    }
    r.motiv = e.message();
    r.neschimbat = e.kind() != dao::Error::Kind::Replaced;
    return r;
}

Rezultat refuz(const QString& motiv, const QString& detalii = QString()) {
    Rezultat r;
    r.motiv = motiv;
    r.detalii = detalii;
    return r;
}

Rezultat oprit() {
    Rezultat r;
    r.oprit = true;
    return r;
}

// What the tables and columns of the shipped schema the file lacks come to:
// a Text error listing them, or the failure to read the file.
std::optional<dao::Error> lipsuri(const QString& cale) {
    QStringList lipsuri;
    try {
        // Read only: start-up asks it of the laboratory's file as it stands.
        dao::HandleWithStatement inchidere(dao::openHandle(cale, true));
        sqlite3* db = inchidere.db;
        // The columns of a table, as the engine finds them (names without
        // regard to case); none for a table the file lacks.
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &inchidere.st, nullptr) != SQLITE_OK)
            throw dao::engineError(db);
        for (const TabelLivrat& t : SchemaLivrata()) {
            const QByteArray tabel = t.nume.toUtf8();
            sqlite3_reset(inchidere.st);
            sqlite3_bind_text(inchidere.st, 1, tabel.constData(), tabel.size(), SQLITE_TRANSIENT);
            QStringList coloane;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(inchidere.st)) == SQLITE_ROW)
                coloane << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(inchidere.st, 0)));
            if (rc != SQLITE_DONE) throw dao::engineError(db);
            if (coloane.isEmpty()) {
                lipsuri << QStringLiteral("tabelul ") + t.nume;
                continue;
            }
            for (const QString& c : t.coloane)
                if (!coloane.contains(c, Qt::CaseInsensitive))
                    lipsuri << QStringLiteral("coloana ") + c + QStringLiteral(" din ") + t.nume;
        }
    } catch (const dao::Error& e) {
        return e;
    }
    if (lipsuri.isEmpty()) return std::nullopt;
    constexpr int kAfisate = 5;
    QString lista = lipsuri.mid(0, kAfisate).join(QStringLiteral(", "));
    if (lipsuri.size() > kAfisate) lista += QStringLiteral(" si inca %1").arg(lipsuri.size() - kAfisate);
    return dao::Error(QStringLiteral("Fisierul nu are toate tabelele programului: lipseste ") + lista + QStringLiteral("."),
                      dao::Error::Kind::Text);
}

// VerificareCopie, with or without the shipped schema's tables and columns
// (a repair mends what the file holds; it adds nothing). `doarCitire`: a file
// not the program's own, read through read-only connections alone.
std::optional<dao::Error> verificare(const QString& cale, bool schemaIntreaga, bool doarCitire = false) {
    if (auto e = EroareBazaDate(cale)) return e;
    try {
        QString constatari;
        const auto db = doarCitire ? dao::Database::openReadOnly(cale) : dao::Database::open(cale);
        if (!db->integrityCheck(&constatari)) return dao::Error(constatari, dao::Error::Kind::Damaged);
        // The file is sound for this program and for any other SQLite tool.
        if (!dao::plainIntegrityCheck(cale, &constatari, doarCitire))
            return dao::Error(constatari, dao::Error::Kind::Damaged);
    } catch (const dao::Error& e) {
        return e;
    }
    return schemaIntreaga ? lipsuri(cale) : std::nullopt;
}

// Why the copy beside the database, where the disk failed it, cannot stand
// in for the database: a disk error of the database's folder, never a fault
// of the backup or of the database's content.
// `lucru` names the work copy where the user may look for it (the repair's
// ntarv7.mdb); a restore's is hidden.
QString copieNecitita(const dao::Error& e, const QString& lucru = QString()) {
    if (e.kind() == dao::Error::Kind::TooLarge)
        return QStringLiteral("Copia de lucru din dosarul bazei de date (cat baza de date) ar depasi marimea maxima de "
                              "fisier pe care sistemul o permite programului (limita de marime a fisierelor). Cereti "
                              "responsabilului IT sa ridice aceasta limita si incercati din nou.");
    if (e.kind() == dao::Error::Kind::Full)
        return QStringLiteral("Nu mai este loc pe discul bazei de date pentru copia de lucru (cat baza de date): discul este plin "
                              "sau s-a atins cota de spatiu a utilizatorului. "
                              "Eliberati spatiu pe acel disc si incercati din nou.");
    return QStringLiteral("Copia de lucru ") +
           (lucru.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(lucru).absoluteFilePath()) + QLatin1Char(' ')) +
           QStringLiteral("din dosarul bazei de date nu a putut fi citita sau scrisa (eroare de disc sau de retea). ") +
           kSfatDisc;
}

// Two names of one file: the same path, or the same file where both lead.
bool acelasiFisier(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    if (QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath())) return true;
    const QString cx = x.canonicalFilePath();
    return !cx.isEmpty() && cx == y.canonicalFilePath();
}

// Whether a failure of the work met the file at `cale` (its opening, a read
// of it, its status) rather than the database: the file the error names, or
// the one the system's call that failed was on.
bool peFisier(const dao::Error& e, const dao::SystemFailure& f, const QString& cale) {
    if (!e.file().isEmpty() && acelasiFisier(e.file(), cale)) return true;
    return f.call != dao::SystemCall::None && !f.path.isEmpty() && acelasiFisier(QFile::decodeName(f.path), cale);
}

// A write of new content into the database at `cale` refused part-way, as
// it leaves the file: where its journal could not be rolled back (the
// layer tried), the file is not as it was until the next opening for
// writing puts its pages back; the box says so and what to do. Looked at
// while the file is still held: no one else writes it meanwhile.
Rezultat cumRamane(Rezultat r, const QString& cale) {
    if (r.reusit() || r.oprit || !r.neschimbat || !dao::unfinishedWriteBeside(cale)) return r;
    r.neschimbat = false;
    r.motiv += vb::vbCrLf +
               QStringLiteral("Scrierea in baza de date s-a oprit la jumatate, iar programul nu a putut aduce inca "
                              "fisierul tarv7.mdb inapoi cum era (jurnalul scrierii a ramas langa el). Datele dinainte "
                              "nu s-au pierdut: programul le pune inapoi la urmatoarea pornire. Verificati discul sau "
                              "legatura la retea, apoi inchideti programul si porniti-l din nou.");
    return r;
}

// Whether what a check met is a finding about the file (damage, or what
// the program finds it lacks), rather than a failure to read it (the disk,
// the file-size limit, a full disk, the memory...), which says nothing of it.
bool constatare(const dao::Error& e) { return e.kind() == dao::Error::Kind::Damaged || e.kind() == dao::Error::Kind::Text; }

// Whether the failure `e` of putting `lucru` into the database met `lucru`
// itself (its opening, a read of it: its disk's error, whatever the
// system's number), rather than the database or another program.
bool esecPeCopie(const dao::Error& e, const dao::SystemFailure& f, const QString& lucru) {
    switch (e.kind()) {
    case dao::Error::Kind::Busy:
    case dao::Error::Kind::Replaced:
    case dao::Error::Kind::NotSaved:
    case dao::Error::Kind::Unconfirmed:
    case dao::Error::Kind::UnfinishedWrite:
        return false;
    default:
        return peFisier(e, f, lucru);
    }
}

// A failure of the work of putting the work copy `lucru` into the database
// at `cale`: one of the copy's (its opening, a read of it) is told as the
// work copy's disk error (named when `numit`), any other as the database's;
// with what became of the file (cumRamane).
Rezultat esecLucru(const dao::Error& e, const dao::SystemFailure& f, const QString& lucru, bool numit, const QString& cale) {
    if (esecPeCopie(e, f, lucru)) return cumRamane(refuz(copieNecitita(e, numit ? lucru : QString()), e.technical()), cale);
    return cumRamane(esec(e), cale);
}

// New content written into the database while it is checked: the check runs
// on a thread of its own (`verifica`, on connections of its own) while
// `scrie` (a putInPlace given the progress and the question asked before the
// commit) writes the content in, and the content is committed only once the
// check found nothing; a finding sends the write back at once (the database
// as it was). The check's finding, when there is one, is told before any
// failure of the write, as when the check came first.
struct ScriereVerificata {
    std::optional<dao::Error> constatare;  // what the check found
    std::optional<dao::Error> eroare;      // the write's failure
    dao::SystemFailure esecSistem;         // the system's call the write failed at
    bool scris = false;                    // false, without a failure: stopped on request
};

ScriereVerificata scriereVerificata(const std::function<std::optional<dao::Error>()>& verifica,
                                    const std::function<bool(const dao::Progress&, const std::function<bool()>&)>& scrie,
                                    const dao::Progress& progres) {
    ScriereVerificata r;
    std::future<std::optional<dao::Error>> verificarea = std::async(std::launch::async, verifica);
    bool terminata = false;
    const auto asteapta = [&]() -> const std::optional<dao::Error>& {
        if (!terminata) {
            r.constatare = verificarea.get();
            terminata = true;
        }
        return r.constatare;
    };
    const auto gasit = [&] {
        if (!terminata && verificarea.wait_for(std::chrono::seconds(0)) == std::future_status::ready) asteapta();
        return terminata && r.constatare.has_value();
    };
    try {
        r.scris = scrie([&](qint64 facut, qint64 total) { return !gasit() && (!progres || progres(facut, total)); },
                        [&] { return !asteapta().has_value(); });
    } catch (const dao::Error& e) {
        r.esecSistem = dao::lastSystemFailure();
        r.eroare = e;
    }
    asteapta();
    if (r.constatare) r.eroare.reset();
    return r;
}

// The work file of a repair and what SQLite keeps beside it: removed when
// the repair ends, whatever ends it (no connection is left on it by then).
struct LucruReparare {
    QString baza;
    ~LucruReparare() { StergereLucruReparare(baza); }
};

}  // namespace

std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare) {
    // The copy is made whole beside the destination and only then put in its place.
    FileWriter::Replacement copie(destinatie);
    if (!QFileInfo(sursa).isFile()) return negasit(sursa);
    if (auto e = copie.open()) return scriere(*e);
    if (auto e = copiereInTemporar(sursa, copie)) return e;
    if (verificare) {
        const QString motiv = verificare(copie.temporaryPath());
        if (!motiv.isEmpty()) return EroareFisier{0, motiv, std::nullopt, false, {}};
    }
    if (auto e = copie.commit()) return scriere(*e);
    return std::nullopt;
}

std::optional<EroareFisier> CopieBazaDate(const QString& baza, const QString& destinatie, const dao::Progress& progres) {
    dao::clearSystemFailure();
    // A status the disk cannot give is no missing file: the copy meets it.
    if (lipseste(baza)) return negasit(baza);
    FileWriter::Replacement copie(destinatie);
    if (auto e = copie.open()) return scriereCopie(*e);
    const bool exista = QFileInfo::exists(destinatie);
    try {
        if (!dao::backupInto(baza, copie.temporaryPath(), progres)) return EroareFisier{};
        // The copy is checked as a restore checks it before it takes the
        // backup's name: a damaged database never replaces a good backup.
        QString constatari;
        bool sanatoasa = false;
        {
            const dao::PrivateFile privat(copie.temporaryPath());
            const FisiereAlaturate alaturate(copie.temporaryPath());
            try {
                sanatoasa = dao::plainIntegrityCheck(copie.temporaryPath(), &constatari);
            } catch (const dao::Error& e) {
                // The copy could not be read back (a read its disk failed
                // among them): its own disk's failure, nothing of the
                // database's content.
                copie.discard();
                return scriereCopieBaza(e, destinatie, true);
            }
        }
        if (!sanatoasa) throw dao::CopyError(dao::Error(constatari, dao::Error::Kind::Damaged), dao::CopyError::Side::Database);
    } catch (const dao::CopyError& e) {
        copie.discard();
        if (e.side() == dao::CopyError::Side::Copy) return scriereCopieBaza(e, destinatie);
        if (e.kind() == dao::Error::Kind::Damaged) return copieDeteriorata(baza, destinatie, exista, e.detail());
        const QString rezultat = exista
                                     ? QStringLiteral("; fisierul ") + nume(destinatie) + QStringLiteral(" a ramas neschimbat. ")
                                     : QStringLiteral("; nu a fost creat niciun fisier. ");
        switch (e.kind()) {
        case dao::Error::Kind::Missing:
            return negasit(baza);
        case dao::Error::Kind::Busy:
            return EroareFisier{70,
                                QStringLiteral("Baza de date nu a putut fi copiata intr-o stare unitara: alt program "
                                               "sau alt utilizator scrie in ea de prea mult timp") +
                                    rezultat + QStringLiteral("Asteptati sa termine scrierea, apoi incercati din nou"),
                                std::nullopt, false, {}};
        default:
            // The database's own failure (its disk, damage), in the words every box uses.
            return EroareFisier{75, QStringLiteral("Baza de date nu a putut fi copiata") + rezultat + faraPunct(e.message()),
                                std::nullopt, false, {}};
        }
    }
    if (auto e = copie.commit()) return scriereCopie(*e);
    return std::nullopt;
}

std::optional<dao::Error> VerificareCopie(const QString& cale) { return verificare(cale, true); }

QString LipsuriSchema(const QString& cale, std::optional<dao::Error>* eroare) {
    const auto e = lipsuri(cale);
    if (!e) return {};
    if (e->kind() == dao::Error::Kind::Text) return e->message();
    if (eroare) {
        *eroare = e;
        return {};
    }
    return QStringLiteral("Fisierul nu poate fi citit. ") + e->message();
}

namespace {

// What a restore says of a copy it cannot take.
QString motivRestaurare(const dao::Error& e) {
    if (!constatare(e)) return copieNecitita(e);
    // What the backup is: the program's own words, or the engine's finding
    // (for IT, behind the box's details).
    const QString ce = e.kind() == dao::Error::Kind::Text
                           ? e.message()
                           : QStringLiteral("Fisierul este deteriorat sau nu este o copie a bazei de date a programului.");
    return ce + QStringLiteral(" Alegeti alta copie de siguranta.");
}

}  // namespace

namespace {

// A restore from the backup where it lies: checked and read through
// read-only connections, under a read lock held from the first look to the
// last page written, so that the content checked is the content written
// (no other program can commit into the backup meanwhile). Nothing is copied
// beside the database. The checks run on a thread of their own while the
// content is written in; it is committed only once they found the backup
// sound, and a finding sends it back at once (the database as it was),
// told as a checked copy's is. Nothing (the caller takes the earlier way, a
// checked copy beside the database) when the backup lacks an index the
// program makes (the copy gets it), or the engine cannot read it for
// another cause than damage (the earlier way reads its bytes, and says what
// it meets).
std::optional<Rezultat> restaurareDirecta(const QString& copie, const QString& cale, dao::ExclusiveUse& singur,
                                          const dao::Progress& progres) {
    try {
        dao::HandleWithStatement lectura(dao::openHandle(copie, true));
        if (sqlite3_exec(lectura.db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            return std::nullopt;
        if (numarBuletin::DeIndexat(*dao::Database::openReadOnly(copie))) return std::nullopt;
        const ScriereVerificata r = scriereVerificata(
            [&copie] { return verificare(copie, true, true); },
            [&](const dao::Progress& p, const std::function<bool()>& inainte) {
                return singur.putInPlaceFromOther(copie, p, inainte);
            },
            progres);
        if (r.constatare) {
            if (!constatare(*r.constatare)) return std::nullopt;
            return refuz(motivRestaurare(*r.constatare), r.constatare->technical());
        }
        if (r.eroare) {
            // The backup's own opening or read failed (the database is as it
            // was): the earlier way reads its bytes, and says what it meets.
            if (esecPeCopie(*r.eroare, r.esecSistem, copie)) return std::nullopt;
            return esecLucru(*r.eroare, r.esecSistem, copie, false, cale);
        }
        return r.scris ? Rezultat{} : oprit();
    } catch (const dao::Error&) {
        return std::nullopt;
    }
}

}  // namespace

QString VerificareRestaurare(const QString& cale) {
    const auto e = VerificareCopie(cale);
    return e ? motivRestaurare(*e) : QString();
}

namespace {

// The chosen backup as the system shows it: nothing when it is a file that
// can be opened for reading, else why it cannot be restored (a name that
// is not there, a status the disk cannot give, a right the user lacks, a
// folder), before anything is made beside the database.
std::optional<Rezultat> copieNepotrivita(const QString& copie) {
    const QByteArray cale = QFile::encodeName(copie);
    struct stat st {};
    if (::stat(cale.constData(), &st) != 0) return refuz(propozitie(necitit(copie, errno).descriere));
    if (!S_ISREG(st.st_mode))
        return refuz(QStringLiteral("Fisierul ") + nume(copie) +
                     QStringLiteral(" nu este un fisier obisnuit (in locul lui se afla un dosar sau un dispozitiv). "
                                    "Alegeti o copie de siguranta (fisier .md_)."));
    const int fd = ::open(cale.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return refuz(propozitie(necitit(copie, errno).descriere));
    ::close(fd);
    return std::nullopt;
}

Rezultat restaurare(const QString& copie, const QString& cale, const dao::Progress& progres);
Rezultat reparare(const QString& cale, const dao::Progress& progres);

}  // namespace

bool CopieInexistenta(const QString& copie) {
    struct stat st {};
    return ::stat(QFile::encodeName(copie).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

Rezultat Restaurare(const QString& copie, const QString& cale, const dao::Progress& progres) {
    dao::clearSystemFailure();
    return restaurare(copie, cale, progres);
}

Rezultat Reparare(const QString& cale, const dao::Progress& progres) {
    dao::clearSystemFailure();
    return reparare(cale, progres);
}

namespace {

Rezultat restaurare(const QString& copie, const QString& cale, const dao::Progress& progres) {
    // The database itself is no copy to restore (and read as a plain file
    // while it is held, it would lose the hold: see dao::ExclusiveUse).
    if (EsteFisierulBazei(copie))
        return refuz(QStringLiteral("Fisierul ales este chiar baza de date curenta. Alegeti o copie de siguranta (fisier .md_)."));
    if (auto r = copieNepotrivita(copie)) return *r;
    // A database that cannot be written where it lies (read-only, on a
    // read-only disk, in a folder that cannot be written) is told as such.
    if (const auto e = FileWriter::checkReplaceable(cale)) return refuz(MotivInlocuire(*e));
    // What restores killed half-way left beside the database goes first.
    StergereCopiiRestaurare(QFileInfo(cale).absolutePath());
    // Nobody else may have the file open, and no other program write into
    // it, from here until the new content is in: a save made meanwhile would
    // be lost under it.
    dao::ExclusiveUse::Refusal motivRefuz{};
    const auto singur = dao::ExclusiveUse::take(cale, motivRefuz);
    if (!singur) return refuz(dao::ExclusiveUse::explain(motivRefuz, cale));
    // The program's own backups are read where they lie (a database another
    // program keeps in WAL mode takes only a copy fitted to it).
    if (!singur->inWalMode() && dao::readAsItLies(copie))
        if (auto r = restaurareDirecta(copie, cale, *singur, progres)) return *r;
    // Else the copy is made beside the database under a temporary name (a
    // file nobody else knows) and checked there; what is found is told of
    // the file the user chose.
    FileWriter::Replacement temporar(cale);
    if (auto e = temporar.open()) return refuz(MotivInlocuire(*e));
    // Its content reaches the database through SQLite, which syncs it there.
    if (auto e = copiereInTemporar(copie, temporar, true))
        return refuz(e->scriere ? MotivInlocuire(*e->scriere) : propozitie(e->descriere));
    const QString copieTemporara = temporar.temporaryPath();
    const dao::PrivateFile privat(copieTemporara);
    {
        const FisiereAlaturate alaturate(copieTemporara);
        // A backup left in the middle of a write is read as SQLite reads it:
        // with its journal (or its WAL) beside the copy, the first opening
        // rolls the write back (or writes the WAL in).
        QString motiv = alaturate.aducereDeLanga(copie);
        if (!motiv.isEmpty()) return refuz(motiv);
        IndexareBazaDate(copieTemporara);
        if (const auto e = VerificareCopie(copieTemporara))
            return refuz(motivRestaurare(*e),
                         e->technical().replace(QDir::toNativeSeparators(copieTemporara), QDir::toNativeSeparators(copie)));
        motiv = alaturate.stergere();
        if (!motiv.isEmpty()) return refuz(motiv);
    }
    try {
        if (!singur->putInPlace(copieTemporara, progres)) return oprit();
    } catch (const dao::Error& e) {
        return esecLucru(e, dao::lastSystemFailure(), copieTemporara, false, cale);
    }
    return {};
}

Rezultat reparare(const QString& cale, const dao::Progress& progres) {
    const QFileInfo info(cale);
    const QString lucru = QDir(info.absolutePath()).filePath(kLucru);
    if (lipseste(cale)) {
        Rezultat r = refuz(QStringLiteral("Fisierul ") + aratat(cale) +
                           QStringLiteral(" nu exista. Refaceti baza de date dintr-o copie de siguranta (meniul "
                                          "Fisier-Refacere baza de date)."));
        r.neschimbat = false;  // there is no file to stay as it was
        return r;
    }
    // A read-only database stays read-only: its content is not changed.
    if (const auto e = FileWriter::checkReplaceable(cale)) return refuz(MotivInlocuire(*e));
    // Nobody else may have the file open from here until the new content is
    // in: a save made meanwhile would be lost under it.
    dao::ExclusiveUse::Refusal motivRefuz{};
    const auto singur = dao::ExclusiveUse::take(cale, motivRefuz);
    if (!singur) return refuz(dao::ExclusiveUse::explain(motivRefuz, info.absoluteFilePath()));
    // A work file left by an earlier run that stopped half-way is of no use.
    if (!StergereLucruReparare(cale))
        return refuz(QStringLiteral("Fisierul de lucru ") + QDir::toNativeSeparators(lucru) +
                     QStringLiteral(" ramas de la o reparare anterioara nu poate fi sters. Stergeti-l sau mutati-l "
                                    "(sau cereti aceasta responsabilului IT), apoi incercati din nou."));
    const LucruReparare curatare{cale};
    const dao::PrivateFile privat(lucru);
    try {
        // Every table read whole through itself, every index made afresh: an
        // index that is damaged, or disagrees with its table, is not read.
        const dao::Rebuild refacut = dao::rebuildInto(cale, lucru, singur->inWalMode() ? singur->pageSize() : 0, progres);
        if (refacut.stopped()) return oprit();
        if (!refacut.done) {
            dao::noteRepairRefused(cale);
            return refuz(tabelNecitit(refacut), refacut.detail);
        }
    } catch (const dao::CopyError& e) {
        if (e.side() == dao::CopyError::Side::Database && e.kind() == dao::Error::Kind::Damaged) {
            dao::noteRepairRefused(cale);
            return refuz(dao::explain(dao::Error::Kind::Damaged, e.detail(), cale), e.technical());
        }
        if (e.side() == dao::CopyError::Side::Database) return esec(e);
        return refuz(copieNecitita(e, lucru), e.technical());
    }
    IndexareBazaDate(lucru);
    const auto nereparata = [&](const dao::Error& e) {
        if (!constatare(e)) return refuz(copieNecitita(e, lucru), e.technical());
        dao::noteRepairRefused(cale);
        return refuz(QStringLiteral("Copia reparata nu trece verificarea integritatii, asa ca programul nu a pus-o in "
                                    "locul bazei de date. ") +
                         kSfatNereparabil,
                     e.technical());
    };
    if (singur->inWalMode()) {
        // The copy is first rewritten to the file's page size: checked
        // before, as it then stands.
        if (const auto e = verificare(lucru, false)) return nereparata(*e);
        try {
            if (!singur->putInPlace(lucru, progres)) return oprit();
        } catch (const dao::Error& e) {
            return esecLucru(e, dao::lastSystemFailure(), lucru, true, cale);
        }
        return {};
    }
    // Checked while it is written in, committed once found sound.
    const ScriereVerificata r = scriereVerificata(
        [&lucru] { return verificare(lucru, false); },
        [&](const dao::Progress& p, const std::function<bool()>& inainte) { return singur->putInPlace(lucru, p, inainte); },
        progres);
    if (r.constatare) return nereparata(*r.constatare);
    if (r.eroare) return esecLucru(*r.eroare, r.esecSistem, lucru, true, cale);
    return r.scris ? Rezultat{} : oprit();
}

}  // namespace

FisiereAlaturate::~FisiereAlaturate() { stergere(); }

QString FisiereAlaturate::aducereDeLanga(const QString& sursa) const {
    for (const QString& sufix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        if (!QFileInfo(sursa + sufix).isFile()) continue;
        if (const auto e = CopiereFisier(sursa + sufix, baza_ + sufix))
            return QStringLiteral("Langa copia de siguranta se afla fisierul ") +
                   QDir::toNativeSeparators(sursa + sufix) +
                   QStringLiteral(" al unei scrieri neterminate, care nu a putut fi citit (") + e->descriere +
                   QStringLiteral("). Alegeti alta copie de siguranta sau anuntati responsabilul IT.");
    }
    return {};
}

QString FisiereAlaturate::stergere() const {
    for (const QString& sufix : dao::companionEndings()) {
        const QString f = baza_ + sufix;
        if (!sterge(f))
            return QStringLiteral("Fisierul de lucru ") + QDir::toNativeSeparators(f) +
                   QStringLiteral(" nu poate fi sters. ") + kSfatDisc;
    }
    return {};
}

int StergereCopiiRestaurare(const QString& dosar) {
    return FileWriter::removeLeftovers(dosar, [](const QString& nume) { return nume == kBaza; },
                                       dao::companionEndings());
}

int StergereCopiiBackup(const QString& dosar) {
    return FileWriter::removeLeftovers(dosar, [](const QString& nume) { return nume.endsWith(QStringLiteral(".md_")); });
}

bool StergereLucruReparare(const QString& cale) {
    const QString lucru = QDir(QFileInfo(cale).absolutePath()).filePath(kLucru);
    bool sters = true;
    // What SQLite keeps beside it goes too: left beside a new work file, a
    // journal would be taken for that file's.
    QStringList fisiere{lucru};
    for (const QString& sufix : dao::companionEndings()) fisiere << lucru + sufix;
    for (const QString& f : fisiere) sters = sterge(f) && sters;
    return sters;
}

QString MotivInlocuire(const FileWriter::Failure& e) {
    QString ceFaceti;
    switch (e.number) {
    case 61:
        ceFaceti = e.remedy.isEmpty() ? QStringLiteral("Eliberati spatiu pe disc si incercati din nou.") : e.remedy + QStringLiteral(" si incercati din nou.");
        break;
    case 70:
        ceFaceti = QStringLiteral("Cereti responsabilului IT drept de scriere la fisier, la dosarul lui si pe "
                                  "disc, si incercati din nou.");
        break;
    case 75:
    case 76:
        ceFaceti = kSfatDisc;
        break;
    default:
        ceFaceti = QStringLiteral("Anuntati responsabilul IT.");
        break;
    }
    return QStringLiteral("Fisierul ") + nume(e.path) + QStringLiteral(" nu poate fi inlocuit (") + e.description +
           QStringLiteral("). ") + ceFaceti;
}

FileWriter::Failure RefuzBaza(const QString& cale) {
    return {70, QStringLiteral("este baza de date, deschisa de program"), cale, true, {}};
}

bool EsteFisierulBazei(const QString& cale) {
    if (cale.isEmpty()) return false;
    const QString baza = ProgramFolder::file(kBaza);
    const QFileInfo tinta(cale);
    // The name as given, and the file it leads to when it exists.
    QStringList nume{tinta.absoluteFilePath()};
    if (tinta.exists()) nume << tinta.canonicalFilePath();
    const QString absolut = QDir::cleanPath(QFileInfo(baza).absoluteFilePath());
    QStringList interzise{absolut, absolut + QStringLiteral("-journal")};
    for (const QString& f : {baza, baza + QStringLiteral("-journal")})
        if (QFileInfo::exists(f)) interzise << QFileInfo(f).canonicalFilePath();
    for (const QString& n : nume)
        if (!n.isEmpty() && interzise.contains(QDir::cleanPath(n))) return true;
    // Another name of the same file (a hard link).
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(cale).constData(), &a) == 0 && ::stat(QFile::encodeName(baza).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray TextExport(const FlexGrid& grid) {
    QByteArray out;
    const int coloane = grid.Cols();
    for (int r = 0; r < grid.Rows(); ++r) {
        QString linie;
        for (int c = 0; c < coloane; ++c) {
            if (c > 0) linie += QLatin1Char('\t');
            linie += grid.TextMatrix(r, c);
        }
        out += Ansi::encode(linie);
        out += "\r\n";
    }
    return out;
}

}  // namespace ServiciiBD

namespace Module2 {

namespace {

const QString kFiltruBackup = QStringLiteral("Backup baza date (*.md_)|*.md_");

QString caleBaza() { return ProgramFolder::file(QStringLiteral("tarv7.mdb")); }

void descarcareRegistru() { apel(documentServices().frmTabele.Unload); }

// The register window again; after a box about the database, without a
// second one for what the register then meets in it.
void afisareRegistru(bool dejaSpus = false) {
    if (!dejaSpus) {
        apel(startupHooks().showRegister);
        return;
    }
    const windowkit::EroareBazaDateSpusa spus;
    apel(startupHooks().showRegister);
}

// The sign that long work goes on: a box with a progress bar over the
// window, shown once the work has lasted half a second, while the window
// answers (LongWork); a request to close the program stops the work.
class Desfasurare {
public:
    explicit Desfasurare(QString text) : text_(std::move(text)), lucru_([this] { arata(); }) {}
    Desfasurare(const Desfasurare&) = delete;
    Desfasurare& operator=(const Desfasurare&) = delete;

    dao::Progress progres() {
        return [this](qint64 facut, qint64 total) {
            if (bara_) {
                // Unknown (0 of 0): the bar moves without a measure.
                bara_->setMaximum(total > 0 ? 1000 : 0);
                if (total > 0) bara_->setValue(static_cast<int>(facut * 1000 / total));
            }
            return lucru_.keepGoing();
        };
    }

private:
    void arata() {
        bara_ = std::make_unique<QProgressDialog>(text_, QString(), 0, 0, QApplication::activeWindow());
        bara_->setWindowTitle(vb::AppTitle);
        bara_->setCancelButton(nullptr);
        bara_->setMinimumDuration(0);
        bara_->setAutoClose(false);
        bara_->setAutoReset(false);
        bara_->show();
    }

    QString text_;
    std::unique_ptr<QProgressDialog> bara_;
    LongWork lucru_;
};

}  // namespace

void BackupBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Save;
    cerere.title = QStringLiteral("Salvare baza date curenta in fisier...");
    cerere.filter = kFiltruBackup;
    cerere.defaultSuffix = QStringLiteral("md_");
    bool spus = false;
    if (const auto cale = dialogs().saveFile(cerere)) {
        // The database and the files beside it that it works with are in use.
        if (ServiciiBD::EsteFisierulBazei(*cale)) {
            windowkit::eroareScriere(ServiciiBD::RefuzBaza(*cale));
        } else {
            // The hidden copies that killed backups left in the folder, each
            // as large as the database, go first (those of a backup still
            // running stay).
            ServiciiBD::StergereCopiiBackup(QFileInfo(*cale).absolutePath());
            std::optional<ServiciiBD::EroareFisier> e;
            {
                Desfasurare lucru(QStringLiteral("Se salveaza baza de date in fisierul ") + QDir::toNativeSeparators(*cale) +
                                  QStringLiteral("..."));
                e = ServiciiBD::CopieBazaDate(caleBaza(), *cale, lucru.progres());
            }
            // An empty description: stopped on request, nothing to say.
            if (e && e->deteriorata) {
                MsgBox(e->descriere, vb::vbCritical, windowkit::TitluEroareOperare, e->constatari);
                spus = true;
            } else if (e && !e->descriere.isEmpty()) {
                windowkit::eroareSistem(e->numar, e->descriere);
                spus = true;
            }
        }
    }
    afisareRegistru(spus);
}

void RestaurareBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Open;
    cerere.title = QStringLiteral("Restaurare baza de date din fisier...");
    cerere.filter = kFiltruBackup;
    const auto cale = dialogs().openFile(cerere);
    // A name typed by hand that leads nowhere is as a Cancel; one whose
    // status the disk or a right withholds is told (Restaurare).
    if (!cale || ServiciiBD::CopieInexistenta(*cale)) {
        afisareRegistru();
        return;
    }
    ServiciiBD::Rezultat r;
    {
        Desfasurare lucru(QStringLiteral("Se reface baza de date din fisierul ") + QDir::toNativeSeparators(*cale) +
                          QStringLiteral("..."));
        r = ServiciiBD::Restaurare(*cale, caleBaza(), lucru.progres());
    }
    const bool spus = !r.motiv.isEmpty() && !r.oprit;
    if (spus && r.neconfirmat)
        MsgBox(QStringLiteral("Baza de date a fost restaurata din fisierul ") + QDir::toNativeSeparators(*cale) +
                   QStringLiteral(", dar restaurarea nu a putut fi confirmata.") + vb::vbCrLf + r.motiv,
               vb::vbCritical, windowkit::TitluEroareOperare, r.detalii);
    else if (spus)
        MsgBox(QStringLiteral("Baza de date nu poate fi restaurata din fisierul ") + QDir::toNativeSeparators(*cale) +
                   QStringLiteral("!") + vb::vbCrLf + r.motiv +
                   (r.neschimbat ? vb::vbCrLf + QStringLiteral("Baza de date curenta a ramas neschimbata.") : QString()),
               vb::vbCritical, windowkit::TitluEroareOperare, r.detalii);
    afisareRegistru(spus);
}

void ReparareBD() {
    descarcareRegistru();
    ServiciiBD::Rezultat r;
    {
        Desfasurare lucru(QStringLiteral("Se repara baza de date..."));
        r = ServiciiBD::Reparare(caleBaza(), lucru.progres());
    }
    const bool spus = !r.motiv.isEmpty() && !r.oprit;
    if (spus && r.neconfirmat)
        MsgBox(QStringLiteral("Baza de date a fost reparata, dar repararea nu a putut fi confirmata.") + vb::vbCrLf +
                   r.motiv,
               vb::vbCritical, windowkit::TitluEroareOperare, r.detalii);
    else if (spus)
        MsgBox(QStringLiteral("Baza de date nu a putut fi reparata!") + vb::vbCrLf + r.motiv +
                   (r.neschimbat ? vb::vbCrLf + QStringLiteral("Fisierul tarv7.mdb a ramas neschimbat.") : QString()),
               vb::vbCritical, windowkit::TitluEroareOperare, r.detalii);
    afisareRegistru(spus);
}

void ExportTabel(const FlexGrid& grid) {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Save;
    cerere.title = QStringLiteral("Export in fisier...");
    cerere.filter = QStringLiteral("CSV (*.csv)|*.csv");
    cerere.defaultSuffix = QStringLiteral("csv");
    const auto cale = dialogs().saveFile(cerere);
    if (!cale) return;
    // The database stays open under the register window: it is never
    // written over, as the system would refuse a file in use.
    if (ServiciiBD::EsteFisierulBazei(*cale)) {
        windowkit::eroareScriere(ServiciiBD::RefuzBaza(*cale));
        return;
    }
    if (const auto e = FileWriter::write(*cale, ServiciiBD::TextExport(grid))) windowkit::eroareScriere(*e);
}

void ExportTabel() {
    frmTabele* registru = frmTabele::current();
    if (!registru || !registru->isLoaded()) return;
    ExportTabel(registru->Tabel());
}

}  // namespace Module2
