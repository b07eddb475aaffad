// What the user reads when the database fails: one sentence per kind of
// failure, saying what happened and what to do. The technical text (the
// engine's own words) is not part of it: boxes keep it behind their
// "Detalii tehnice" button.
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include "platform/dao/dao.h"

namespace dao {

namespace {

// The files for which a repair was refused, kept for the whole run and shared by every thread. The
// mutex guards the set, which noteRepairRefused fills and repairRefused reads. Each path is stored
// absolute and cleaned, so two spellings of one file meet as one entry.
struct RefusedRepairs {
    QMutex mutex;
    QSet<QString> files;  // absolute paths
};
// A function-local static: it is built on the first call, once even when threads reach it
// together, so the set needs no order of setup with other statics.
RefusedRepairs& refusedRepairs() {
    static RefusedRepairs r;
    return r;
}

// The one form every stored or looked-up path takes. A relative path is made absolute against the
// current folder, and "." and ".." parts are taken out, so "data/../db/x" and "db/x" give the same
// string.
QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// One sentence per kind of failure. `repairable` changes only the Damaged sentence; the other
// kinds ignore it. Text has no sentence and falls through to the empty string at the end.
QString sentence(Error::Kind kind, bool repairable) {
    switch (kind) {
    case Error::Kind::Missing:
        return QStringLiteral(
            "Fisierul bazei de date nu a fost gasit. Verificati ca fisierul tarv7.mdb se afla in dosarul de date "
            "al programului sau refaceti baza de date dintr-o copie de siguranta (meniul Fisier-Refacere baza de "
            "date).");
    case Error::Kind::Busy:
        return QStringLiteral(
            "Baza de date este folosita in acest moment de alt utilizator sau de alt program (poate o alta "
            "copie a programului). Asteptati cateva momente si incercati din nou.");
    case Error::Kind::Damaged:
        // One damage is named one way whatever ran before; only the remedy
        // leaves out a repair already refused for it.
        return QStringLiteral("Fisierul bazei de date este deteriorat sau nu este o baza de date a programului. ") +
               (repairable ? QStringLiteral("Refaceti baza de date dintr-o copie de siguranta (meniul Fisier-Refacere "
                                            "baza de date) sau reparati-o (meniul Fisier-Reparare baza de date).")
                           : QStringLiteral("Programul nu il poate repara: refaceti baza de date dintr-o copie de "
                                            "siguranta (meniul Fisier-Refacere baza de date) si anuntati responsabilul IT."));
    case Error::Kind::TooLarge:
        return QStringLiteral(
            "Baza de date nu a putut fi scrisa: fisierul ar depasi marimea maxima pe care sistemul o permite "
            "programului (limita de marime a fisierelor). Fisierul a ramas cum era. Cereti responsabilului IT sa "
            "ridice aceasta limita si incercati din nou.");
    case Error::Kind::Full:
        return QStringLiteral(
            "Nu mai este loc pe disc pentru baza de date. Eliberati spatiu pe disc (sau, daca s-a atins cota de "
            "spatiu a utilizatorului, cereti responsabilului IT o cota mai mare) si incercati din nou.");
    case Error::Kind::ReadOnly:
        return QStringLiteral(
            "Baza de date nu poate fi modificata: fisierul sau dosarul lui este protejat la scriere. Cereti "
            "responsabilului IT drept de scriere si incercati din nou.");
    case Error::Kind::NoAccess:
        return QStringLiteral(
            "Fisierul bazei de date nu poate fi deschis: nu aveti drept de acces la el sau la dosarul lui. "
            "Cereti responsabilului IT drept de citire si scriere si incercati din nou.");
    case Error::Kind::Io:
        return QStringLiteral(
            "Fisierul bazei de date nu a putut fi citit sau scris: discul sau legatura la retea a dat o eroare. "
            "Verificati discul sau legatura la retea si incercati din nou; daca eroarea se repeta, anuntati "
            "responsabilul IT.");
    case Error::Kind::TooLong:
        return QStringLiteral(
            "Un text este mai lung decat poate pastra campul lui in baza de date. Scurtati textul si "
            "incercati din nou.");
    case Error::Kind::Failed:
        return QStringLiteral(
            "Baza de date nu a putut efectua operatia ceruta. Daca eroarea se repeta, anuntati responsabilul IT.");
    case Error::Kind::Replaced:
        return QStringLiteral(
            "Baza de date a fost inlocuita cu alt fisier dupa ce programul a deschis-o (de exemplu mutata sau "
            "copiata de mana, ori de alt program). Datele afisate nu mai sunt cele din "
            "baza de date. Inchideti programul si porniti-l din nou.");
    case Error::Kind::NoLocks:
        return QStringLiteral(
            "Baza de date nu poate fi blocata: discul pe care se afla nu pastreaza blocarile fisierelor, iar fara ele "
            "alta copie a programului ar putea inlocui baza de date (refacere sau reparare) in timp ce lucrati. Cereti "
            "responsabilului IT sa mute baza de date pe un disc care pastreaza blocarile (de exemplu un disc local) si "
            "incercati din nou.");
    case Error::Kind::NotSaved:
        return QStringLiteral(
            "Aceasta salvare nu a ajuns in baza de date a laboratorului: in timp ce programul scria, fisierul bazei "
            "de date a fost mutat, sters sau inlocuit de alt program. Datele afisate nu mai sunt cele din baza de "
            "date. Inchideti programul si porniti-l din nou, verificati datele si faceti salvarea din nou.");
    case Error::Kind::UnfinishedWrite:
        return QStringLiteral(
            "Alt utilizator a lasat neterminata o scriere in baza de date (jurnalul ei a ramas langa fisierul bazei "
            "de date), iar dumneavoastra nu aveti drept sa o incheiati. Rugati utilizatorul care scria, sau pe cineva "
            "cu drept de scriere in dosarul bazei de date, sa porneasca programul o data, apoi incercati din nou.");
    case Error::Kind::Unconfirmed:
        return QStringLiteral(
            "Programul nu a putut verifica daca aceasta salvare a ajuns in baza de date: starea fisierului bazei de "
            "date nu a putut fi citita (discul sau legatura la retea a dat o eroare). Verificati discul sau legatura "
            "la retea, apoi inchideti programul, porniti-l din nou si verificati datele inainte de a salva din nou.");
    case Error::Kind::Text:
        break;
    }
    // Reached by Text and by any value the switch does not list. The empty string tells explain to
    // show the technical detail in place of a sentence.
    return {};
}

}  // namespace

// Marks the file at `path`, so a later Damaged sentence for it leaves out the advice to repair.
// Noting the same file twice keeps one entry.
void noteRepairRefused(const QString& path) {
    RefusedRepairs& r = refusedRepairs();
    // The lock is held through the insert, so a repairRefused running on another thread never
    // reads the set while it changes.
    QMutexLocker locker(&r.mutex);
    r.files.insert(absolutePath(path));
}

// Whether a repair was refused for this failure. When `file` is given, only its absolute path is
// looked up in the set. When it is empty, the technical text stands in for it: a stored path
// counts if `detail` contains it in native separators, e.g. a stored "C:/lab/x.db" matches a
// detail holding "C:\lab\x.db" on Windows.
bool repairRefused(const QString& file, const QString& detail) {
    RefusedRepairs& r = refusedRepairs();
    // Held for the whole loop below as well, since the set is walked under it.
    QMutexLocker locker(&r.mutex);
    // A given file decides alone; the search of the detail is used only when no file is known.
    if (!file.isEmpty()) return r.files.contains(absolutePath(file));
    for (const QString& f : r.files)
        if (detail.contains(QDir::toNativeSeparators(f))) return true;
    return false;
}

// The text the user reads for a failure: the sentence for `kind`, or `detail` itself when the kind
// has none. The repair check runs only for Damaged, since the flag changes no other sentence;
// Damaged counts as repairable unless the file, or a path named in the detail, was refused.
QString explain(Error::Kind kind, const QString& detail, const QString& file) {
    // Short-circuit: for any kind but Damaged the flag is true and repairRefused is not called, so
    // the mutex is taken only for damage.
    const QString s = sentence(kind, kind != Error::Kind::Damaged || !repairRefused(file, detail));
    return s.isEmpty() ? detail : s;
}

// The sentence for a refusal to give this program sole use of the database at `path`. Refusals
// that match an engine failure (Replaced, UnfinishedWrite, TooLarge) reuse that failure's
// sentence, so one event reads alike from either path. The flag passed is true, which those kinds
// ignore.
QString ExclusiveUse::explain(Refusal refusal, const QString& path) {
    // The file's name, in native separators, opens the sentences that concern that file; each tail
    // below begins with a space, so the two join directly.
    const QString file = QStringLiteral("Fisierul bazei de date ") + QDir::toNativeSeparators(path);
    switch (refusal) {
    case Refusal::ThisProgram:
        return QStringLiteral(
            "Baza de date este deschisa si in alta fereastra a programului (planificarea anuala). Inchideti "
            "fereastra si incercati din nou.");
    case Refusal::OtherUsers:
        return QStringLiteral(
            "Baza de date este deschisa de alti utilizatori (alte copii ale programului, pe acest calculator sau "
            "in retea). Rugati-i sa inchida programul si incercati din nou.");
    case Refusal::Replaced:
        // The same words as the engine's Replaced failure.
        return sentence(Error::Kind::Replaced, true);
    case Refusal::NoWriteAccess:
        return file + QStringLiteral(
                          " nu poate fi deschis pentru scriere: nu aveti drept de scriere la el. Cereti responsabilului "
                          "IT drept de scriere la fisier si incercati din nou.");
    case Refusal::ReadOnlyDisk:
        return file + QStringLiteral(
                          " se afla pe un disc protejat la scriere. Cereti responsabilului IT drept de scriere pe disc "
                          "si incercati din nou.");
    case Refusal::NotAFile:
        return file + QStringLiteral(
                          " nu este un fisier obisnuit (in locul lui se afla un dosar sau un dispozitiv). Anuntati "
                          "responsabilul IT.");
    case Refusal::NoLocks:
        return file + QStringLiteral(
                          " nu poate fi blocat: discul pe care se afla nu pastreaza blocarile fisierelor, asa ca nu se "
                          "poate sti daca alti utilizatori il au deschis. Cereti responsabilului IT sa mute baza de date "
                          "pe un disc care pastreaza blocarile si incercati din nou.");
    case Refusal::Unreadable:
        return file + QStringLiteral(
                          " nu a putut fi deschis (eroare de disc sau de retea). Verificati discul sau legatura la "
                          "retea si incercati din nou.");
    case Refusal::Writing:
        return QStringLiteral(
            "Alt program scrie in acest moment in baza de date (de exemplu un program de baze de date deschis de "
            "responsabilul IT). Asteptati sa termine sau rugati sa fie inchis acel program, apoi incercati din nou.");
    case Refusal::UnfinishedWrite:
        // The same words as the UnfinishedWrite kind met by kindOfFailure, which that function
        // finds from a journal it cannot finish.
        return sentence(Error::Kind::UnfinishedWrite, true);
    case Refusal::Full:
        return file + QStringLiteral(
                          " nu a putut fi pregatit pentru scriere: nu mai este loc pe discul lui (sau s-a atins "
                          "cota de spatiu a utilizatorului). Eliberati spatiu pe acel disc si incercati din nou.");
    case Refusal::TooLarge:
        // The same words as an engine failure for a file-size limit.
        return sentence(Error::Kind::TooLarge, true);
    }
    // Reached only by a refusal value the switch does not list; the caller then gets an empty
    // string.
    return {};
}

}  // namespace dao
