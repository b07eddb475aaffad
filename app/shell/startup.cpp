#include "shell/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QHash>
#include <QProgressDialog>
#include <QTranslator>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/longwork.h"
#include "platform/ui/msgbox.h"
#include "shell/dbservices.h"
#include "shell/numarbuletin.h"
#include "shell/windowkit.h"

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

namespace {

// Throws a dao::Error (classified as the database layer classifies every
// failure) when the file at `path` is no database the program can use.
void verificareBazaDate(const QString& path) {
    // A look at the schema, without creating anything. Read-only first; a
    // file left with the journal of an interrupted write needs that write
    // rolled back, which only a writing connection does, so then it opens
    // for writing (still never creating the file).
    for (const bool readOnly : {true, false}) {
        dao::HandleWithStatement inchidere(dao::openHandle(path, readOnly));
        sqlite3* db = inchidere.db;
        // The instrument table and both stored queries the register is built on.
        const char* sql =
            "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' "
            "        AND lower(name) IN ('taparate', 'querydefs')) = 2 "
            "   AND (SELECT count(*) FROM QueryDefs WHERE lower(Name) IN ('query2', 'query3')) = 2";
        const int rc = sqlite3_prepare_v2(db, sql, -1, &inchidere.st, nullptr);
        const int stepped = rc == SQLITE_OK ? sqlite3_step(inchidere.st) : rc;
        const int code = sqlite3_errcode(db);
        const QString lipsa = QStringLiteral("Fisierul nu este o baza de date Tarvex (ii lipsesc tabelele "
                                             "TAparate si QueryDefs sau interogarile Query2 si Query3).");
        if (rc != SQLITE_OK && code == SQLITE_ERROR) throw dao::Error(lipsa, dao::Error::Kind::Damaged);  // no QueryDefs
        if (stepped == SQLITE_ROW) {
            if (sqlite3_column_int(inchidere.st, 0) != 1) throw dao::Error(lipsa, dao::Error::Kind::Damaged);
            return;
        }
        if (readOnly && (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_READONLY) continue;
        throw dao::engineError(db);
    }
}

}  // namespace

std::optional<dao::Error> EroareBazaDate(const QString& path) {
    try {
        verificareBazaDate(path);
        return std::nullopt;
    } catch (const dao::Error& e) {
        return e;
    }
}

QString NuSePoateDeschide(const QString& path) {
    return QStringLiteral("Nu se poate deschide baza de date ") + QDir::toNativeSeparators(path) + QStringLiteral("!");
}

QString ProblemaBazaDate(const QString& path) {
    const auto e = EroareBazaDate(path);
    return e ? NuSePoateDeschide(path) + vb::vbCrLf + e->message() : QString();
}

namespace {

// How to put the laboratory's last backup in the place of the file at `path`.
QString SfatCopieSiguranta(const QString& path) {
    const QFileInfo fisier(path);
    return QStringLiteral(
               "copiati in dosarul de date al programului, %1, cea mai recenta copie de siguranta a "
               "bazei de date (fisierul *.md_ facut cu Fisier-Salvare baza de date) si redenumiti-o "
               "%2. Apoi porniti din nou programul.")
        .arg(QDir::toNativeSeparators(fisier.absolutePath()), fisier.fileName());
}

// Why start-up cannot use the file at `path`, and what to do before the
// next start. A file put aside for a backup only when it is missing,
// damaged or foreign: a disk error or a missing right says nothing against
// the file itself, and a backup put over a sound file loses the work since.
QString CauzaPornire(const QString& path, const dao::Error& e) {
    const QFileInfo fisier(path);
    const QString dosar = QDir::toNativeSeparators(fisier.absolutePath());
    const QString copie = SfatCopieSiguranta(path);
    switch (e.kind()) {
    case dao::Error::Kind::Missing:
        return fisier.exists() || fisier.isSymLink()
                   ? QStringLiteral("In locul fisierului se afla un dosar sau o legatura fara tinta. Mutati-l in alt "
                                    "loc, apoi ") + copie
                   : QStringLiteral("Fisierul nu exista. Daca baza de date a fost mutata, aduceti-o inapoi; altfel ") +
                         copie;
    case dao::Error::Kind::Damaged:
        return QStringLiteral("Fisierul este deteriorat sau nu este o baza de date a programului. Mutati-l in alt "
                              "dosar (nu il stergeti, responsabilul IT il poate cerceta), apoi ") +
               copie;
    case dao::Error::Kind::Io:
        return QStringLiteral(
            "Fisierul nu a putut fi citit: discul sau legatura la retea a dat o eroare. Fisierul poate fi intreg, "
            "asa ca nu il inlocuiti cu o copie de siguranta. Verificati discul sau legatura la retea (sau anuntati "
            "responsabilul IT), apoi porniti din nou programul.");
    case dao::Error::Kind::NoAccess:
        return QStringLiteral("Nu aveti drept de citire si scriere la fisier sau la dosarul lui, %1. Cereti "
                              "responsabilului IT aceste drepturi, apoi porniti din nou programul.")
            .arg(dosar);
    case dao::Error::Kind::ReadOnly:
        return QStringLiteral("Fisierul sau dosarul lui, %1, este protejat la scriere, iar programul trebuie sa "
                              "incheie in el o scriere lasata neterminata. Cereti responsabilului IT drept de "
                              "scriere la fisier si la dosar, apoi porniti din nou programul.")
            .arg(dosar);
    case dao::Error::Kind::Busy:
        return QStringLiteral("Baza de date este folosita in acest moment de alt utilizator sau de alt program "
                              "(poate o alta copie a programului). Asteptati cateva momente, apoi porniti din nou "
                              "programul.");
    default:
        return e.message();
    }
}

}  // namespace

void EroareBazaDatePornire(const QString& path, const dao::Error& e) {
    MsgBox(NuSePoateDeschide(path) + vb::vbCrLf + CauzaPornire(path, e), vb::vbCritical,
           windowkit::TitluEroareBazaDate(e), e.technical());
}

bool BazaDatePornire(const QString& path) {
    // A file another program holds past the busy timeout (another copy
    // bringing it over to this version, a tool writing) is waited for:
    // "Reincearca" looks again, "Renunta" ends the program.
    std::optional<dao::Error> eroare;
    QString lipsuri;
    for (;;) {
        eroare = EroareBazaDate(path);
        // Every table and column the program reads, as a restore asks of a
        // copy: a file that lacks one would fail later, at every read of
        // it, in the engine's words.
        if (!eroare) lipsuri = ServiciiBD::LipsuriSchema(path, &eroare);
        if (!eroare || eroare->kind() != dao::Error::Kind::Busy) break;
        if (!AsteptareBazaOcupata(path, *eroare)) return false;
    }
    if (eroare) {
        EroareBazaDatePornire(path, *eroare);
        return false;
    }
    if (lipsuri.isEmpty()) return true;
    MsgBox(NuSePoateDeschide(path) + vb::vbCrLf + lipsuri + vb::vbCrLf +
               QStringLiteral("Mutati fisierul in alt dosar (nu il stergeti, responsabilul IT il poate cerceta), "
                              "apoi ") +
               SfatCopieSiguranta(path),
           vb::vbCritical, windowkit::TitluEroareOperare);
    return false;
}

void IndexareBazaDate(const QString& path) {
    try {
        numarBuletin::IndexareNumere(*dao::Database::open(path));
    } catch (const dao::Error&) {
        // Lookups by number then read the whole table, as without the index;
        // the first write of a bulletin's line brings the file over.
    }
}

namespace {

// "Baza de date X trebuie adusa la zi ...": the first words of every box
// about bringing the file over to this version.
QString TextAducere(const QString& path) {
    return QStringLiteral("Baza de date ") + QDir::toNativeSeparators(path) +
           QStringLiteral(" trebuie adusa la zi pentru aceasta versiune a programului inainte de lucru: "
                          "indexurile ei, scrise de o versiune anterioara, se refac o singura data. ");
}

// The sign that the bringing over goes on, and how far: a box with the
// count of indexes rebuilt and a bar, over the desktop (start-up shows no
// window yet), while the program answers (LongWork).
class AratareAducere {
public:
    explicit AratareAducere(const QString& path) : path_(path) {}

    void arata(qint64 facut, qint64 total) {
        if (!QApplication::instance()) return;
        if (!bara_) {
            bara_ = std::make_unique<QProgressDialog>(QString(), QString(), 0, 0);
            bara_->setObjectName(QStringLiteral("AducereLaZi"));
            bara_->setWindowTitle(vb::AppTitle);
            bara_->setCancelButton(nullptr);
            bara_->setMinimumDuration(0);
            bara_->setAutoClose(false);
            bara_->setAutoReset(false);
            // The file's path may be long: the text is broken into lines.
            auto* eticheta = new QLabel;
            eticheta->setWordWrap(true);
            eticheta->setMinimumWidth(440);
            bara_->setLabel(eticheta);
            bara_->setFixedWidth(480);
        }
        bara_->setLabelText(QStringLiteral("Baza de date ") + QDir::toNativeSeparators(path_) +
                            QStringLiteral(" se aduce la zi pentru aceasta versiune a programului (o singura data): "
                                           "se refac indexurile ei, %1 din %2 gata.")
                                .arg(facut)
                                .arg(total));
        bara_->setMaximum(static_cast<int>(total));
        bara_->setValue(static_cast<int>(facut));
        if (!bara_->isVisible()) bara_->show();
        lucru_.step();
    }
    bool keepGoing() { return lucru_.keepGoing(); }
    bool oprit() const { return lucru_.stopped(); }

private:
    QString path_;
    std::unique_ptr<QProgressDialog> bara_;
    LongWork lucru_;
};

}  // namespace

bool AsteptareBazaOcupata(const QString& path, const dao::Error& e) {
    return MsgBox(NuSePoateDeschide(path) + vb::vbCrLf +
                      QStringLiteral("Alt program lucreaza acum cu baza de date (poate alta copie a programului, care "
                                     "o aduce la zi pentru aceasta versiune, sau un program SQLite). Asteptati sa "
                                     "termine, apoi alegeti Reincearca. Renunta inchide programul."),
                  vb::vbRetryCancel | vb::vbExclamation, windowkit::TitluEroareBazaDate(e), e.technical()) == vb::vbRetry;
}

bool VersiuneAnterioaraDeschisa(const QString& path) {
    // An earlier version held, while it had the database open, a read lock
    // on byte 1 of "<file>-lock" (and byte 0 while it waited to replace it).
    const QByteArray blocare = QFile::encodeName(QFileInfo(path).absoluteFilePath() + QStringLiteral("-lock"));
    const int fd = ::open(blocare.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // Asked as a lock of its own (where the system has them), else as a
    // process's lock; either finds the other's.
    const auto proba = [fd](int cerere, struct flock& fl) {
        fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 2;
        return ::fcntl(fd, cerere, &fl);
    };
    struct flock fl {};
    int r = proba(F_OFD_GETLK, fl);
    if (r != 0 && errno == EINVAL) r = proba(F_GETLK, fl);
    ::close(fd);
    return r == 0 && fl.l_type != F_UNLCK;
}

bool AducereLaZiBazaDate(const QString& path) {
    for (;;) {
        try {
            auto db = dao::Database::open(path);
            if (!numarBuletin::DeIndexat(*db)) return true;
            // A copy of the earlier version would go on writing through the
            // indexes in its own order: the file waits until it is closed.
            if (VersiuneAnterioaraDeschisa(path)) {
                db.reset();
                const int raspuns = MsgBox(
                    TextAducere(path) +
                        QStringLiteral("O copie a versiunii anterioare a programului lucreaza acum cu baza de date (pe "
                                       "acest calculator sau pe altul), iar sub ea indexurile nu se pot reface.") +
                        vb::vbCrLf +
                        QStringLiteral("Inchideti versiunea anterioara a programului pe toate calculatoarele si nu o "
                                       "mai porniti pe aceasta baza de date, apoi alegeti Reincearca. Renunta inchide "
                                       "programul."),
                    vb::vbRetryCancel | vb::vbExclamation, QStringLiteral("Atentie..."));
                if (raspuns != vb::vbRetry) return false;
                continue;
            }
            AratareAducere aratare(path);
            const dao::ProgressScope pas(*db, [&aratare] { return aratare.keepGoing(); });
            try {
                numarBuletin::IndexareNumere(*db, [&aratare](qint64 facut, qint64 total) {
                    aratare.arata(facut, total);
                    return true;
                });
            } catch (const LongWork::Stopped&) {
                return false;
            } catch (const dao::Error&) {
                // A request to close the program stops the work, nothing changed.
                if (aratare.oprit()) return false;
                throw;
            }
            return true;
        } catch (const dao::Error& e) {
            switch (e.kind()) {
            case dao::Error::Kind::ReadOnly:
            case dao::Error::Kind::NoAccess:
                // Nothing can be written into it, so no save can fail on an
                // index either: it is used as it stands.
                return true;
            case dao::Error::Kind::Damaged:
                MsgBox(TextAducere(path) + QStringLiteral("Acest lucru nu a reusit:") + vb::vbCrLf + e.message() +
                           vb::vbCrLf +
                           QStringLiteral("Reparati baza de date (meniul Fisier-Reparare baza de date) inainte de orice "
                                          "alta lucrare."),
                       vb::vbCritical, windowkit::TitluEroareBazaDate(e), e.technical());
                return true;
            default:
                break;
            }
            const int raspuns =
                MsgBox(TextAducere(path) + QStringLiteral("Acum nu se poate:") + vb::vbCrLf + e.message() + vb::vbCrLf +
                           QStringLiteral("Inchideti celelalte programe care lucreaza cu baza de date (alte copii ale "
                                          "programului, programe SQLite), apoi alegeti Reincearca. Renunta inchide "
                                          "programul."),
                       vb::vbRetryCancel | vb::vbCritical, windowkit::TitluEroareBazaDate(e), e.technical());
            if (raspuns != vb::vbRetry) return false;
        }
    }
}

namespace {

// Qt's own texts, by context and source text, as this program shows them.
class TraducereQt : public QTranslator {
public:
    TraducereQt() {
        const char* const file[][2] = {
            {"Look in:", "Cauta in:"},
            {"File &name:", "&Nume fisier:"},
            {"File name:", "Nume fisier:"},
            {"Files of type:", "Fisiere de tipul:"},
            {"Directory:", "Dosar:"},
            {"&Open", "&Deschide"},
            {"Open", "Deschide"},
            {"&Save", "&Salveaza"},
            {"Save", "Salveaza"},
            {"Save As", "Salvare ca"},
            {"&Choose", "&Alege"},
            {"Cancel", "Renunta"},
            {"Back", "Inapoi"},
            {"Forward", "Inainte"},
            {"Parent Directory", "Dosarul parinte"},
            {"Create New Folder", "Dosar nou"},
            {"New Folder", "Dosar nou"},
            {"&New Folder", "Dosar &nou"},
            {"List View", "Lista"},
            {"Detail View", "Detalii"},
            {"&Rename", "&Redenumire"},
            {"&Delete", "&Stergere"},
            {"Show &hidden files", "Arata fisierele &ascunse"},
            {"All Files (*)", "Toate fisierele (*)"},
            {"Recent Places", "Locuri recente"},
            {"Sidebar", "Bara laterala"},
            {"Files", "Fisiere"},
            {"%1 already exists.\nDo you want to replace it?", "%1 exista deja.\nDoriti sa il inlocuiti?"},
            {"%1\nFile not found.\nPlease verify the correct file name was given.",
             "%1\nFisierul nu a fost gasit.\nVerificati numele fisierului."},
            {"%1\nDirectory not found.\nPlease verify the correct directory name was given.",
             "%1\nDosarul nu a fost gasit.\nVerificati numele dosarului."},
            {"'%1' is write protected.\nDo you want to delete it anyway?",
             "'%1' este protejat la scriere.\nDoriti totusi sa il stergeti?"},
            {"Are you sure you want to delete '%1'?", "Sigur doriti stergerea '%1'?"},
            {"Could not delete directory.", "Dosarul nu a putut fi sters."},
        };
        for (const auto& t : file) adauga("QFileDialog", t[0], t[1]);
        const char* const model[][2] = {
            {"Name", "Nume"}, {"Size", "Marime"}, {"Type", "Tip"}, {"Kind", "Tip"},
            {"Date Modified", "Data modificarii"}, {"My Computer", "Calculator"}, {"Computer", "Calculator"},
        };
        for (const auto& t : model) adauga("QFileSystemModel", t[0], t[1]);
        const char* const tipuri[][2] = {{"Folder", "Dosar"}, {"File", "Fisier"}, {"Drive", "Unitate"}};
        for (const auto& t : tipuri) {
            adauga("QAbstractFileIconProvider", t[0], t[1]);
            adauga("QFileIconProvider", t[0], t[1]);
        }
        const char* const butoane[][2] = {
            {"OK", "OK"}, {"Save", "Salveaza"}, {"Save All", "Salveaza tot"}, {"Open", "Deschide"},
            {"&Yes", "&Da"}, {"Yes to &All", "Da la &toate"}, {"&No", "&Nu"}, {"N&o to All", "N&u la toate"},
            {"Abort", "Abandon"}, {"Retry", "Reincearca"}, {"Ignore", "Ignora"}, {"Close", "Inchide"},
            {"Cancel", "Renunta"}, {"Discard", "Renunta la modificari"}, {"Help", "Ajutor"}, {"Apply", "Aplica"},
            {"Reset", "Reinitializeaza"}, {"Restore Defaults", "Valori implicite"},
        };
        for (const auto& t : butoane) adauga("QPlatformTheme", t[0], t[1]);
        const char* const editare[][2] = {
            {"&Undo", "&Anulare"}, {"&Redo", "&Refacere"}, {"Cu&t", "&Taiere"}, {"&Copy", "&Copiere"},
            {"&Paste", "&Lipire"}, {"Delete", "Stergere"}, {"Select All", "Selecteaza tot"},
            {"Copy &Link Location", "Copiere &legatura"},
        };
        for (const auto& t : editare) {
            adauga("QLineEdit", t[0], t[1]);
            adauga("QWidgetTextControl", t[0], t[1]);
        }
    }

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText) return {};
        return texte_.value(cheie(context, sourceText));
    }

private:
    static QString cheie(const char* context, const char* sourceText) {
        return QString::fromLatin1(context) + QChar(u'\x1f') + QString::fromUtf8(sourceText);
    }
    void adauga(const char* context, const char* sursa, const char* text) {
        texte_.insert(cheie(context, sursa), QString::fromUtf8(text));
    }

    QHash<QString, QString> texte_;
};

}  // namespace

void StergereCopiiNeterminate() {
    FileWriter::removeLeftovers(ProgramFolder::path(),
                                {QStringLiteral("setari.cfg"), QStringLiteral("coduri.cfg"),
                                 QStringLiteral("cale_salvare.cfg"), QStringLiteral("format.cfg"),
                                 QStringLiteral("format.cfg.bad"), QStringLiteral("UserChanges.tb2")});
    // A restore's copy, with the journal its check writes beside it.
    ServiciiBD::StergereCopiiRestaurare(ProgramFolder::path());
    // The repair's work file: a repair holds the database alone from before
    // it makes the file until it is in place, so while this program holds
    // the database no repair is under way and a work file is a leftover.
    const QString baza = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    const QString lucru = ProgramFolder::file(QStringLiteral("ntarv7.mdb"));
    if (!QFileInfo::exists(lucru) && !QFileInfo::exists(lucru + QStringLiteral("-journal"))) return;
    try {
        const QString hold = dao::takeHold(baza);
        ServiciiBD::StergereLucruReparare(baza);
        dao::releaseHold(hold);
    } catch (const dao::Error&) {
        // A repair under way, or no database: the work file stays for now.
    }
}

void InstalareTraducereQt() {
    static TraducereQt* traducere = nullptr;
    if (traducere || !QCoreApplication::instance()) return;
    traducere = new TraducereQt;
    QCoreApplication::installTranslator(traducere);
}
