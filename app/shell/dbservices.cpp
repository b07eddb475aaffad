#include "shell/dbservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/documentservices.h"
#include "shell/shippedschema.h"
#include "shell/startup.h"
#include "shell/windowkit.h"

namespace ServiciiBD {

namespace {

const QString kBaza = QStringLiteral("tarv7.mdb");
const QString kLucru = QStringLiteral("ntarv7.mdb");

QString nume(const QString& cale) { return QFileInfo(cale).fileName(); }

EroareFisier negasit(const QString& cale) {
    return {53, QStringLiteral("Fisierul ") + nume(cale) + QStringLiteral(" nu a fost gasit"), std::nullopt};
}
EroareFisier necitit(const QString& cale, bool permisiune) {
    return {permisiune ? 70 : 75, QStringLiteral("Fisierul ") + nume(cale) + QStringLiteral(" nu poate fi citit"),
            std::nullopt};
}
EroareFisier scriere(const FileWriter::Failure& f) { return {f.number, f.message(), f}; }

}  // namespace

std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare) {
    const QFileInfo info(sursa);
    if (!info.exists() || !info.isFile()) return negasit(sursa);
    QFile in(sursa);
    if (!in.open(QIODevice::ReadOnly)) return necitit(sursa, in.error() == QFileDevice::PermissionsError);

    // The copy is made whole beside the destination and only then put in its place.
    FileWriter::Replacement copie(destinatie);
    if (auto e = copie.open()) return scriere(*e);
    QByteArray bloc;
    while (!(bloc = in.read(1 << 20)).isEmpty())
        if (auto e = copie.write(bloc)) return scriere(*e);
    if (in.error() != QFileDevice::NoError) return necitit(sursa, false);
    if (auto e = copie.close()) return scriere(*e);
    if (verificare) {
        const QString motiv = verificare(copie.temporaryPath());
        if (!motiv.isEmpty()) return EroareFisier{0, motiv, std::nullopt};
    }
    if (auto e = copie.commit()) return scriere(*e);
    return std::nullopt;
}

std::optional<EroareFisier> CopieBazaDate(const QString& baza, const QString& destinatie) {
    if (!QFileInfo(baza).isFile()) return negasit(baza);
    FileWriter::Replacement copie(destinatie);
    if (auto e = copie.open()) return scriere(*e);
    std::optional<FileWriter::Failure> esec;
    try {
        const auto db = dao::Database::open(baza);
        db->readWholeFile([&](const char* octeti, qint64 n) {
            esec = copie.write(octeti, n);
            return !esec;
        });
    } catch (const dao::Error& e) {
        copie.discard();
        switch (e.kind()) {
        case dao::Error::Kind::Missing:
            return negasit(baza);
        case dao::Error::Kind::Damaged:
            // The engine cannot read it: the bytes as they stand are all
            // there is to keep, for a repair or for someone to look at.
            return CopiereFisier(baza, destinatie);
        case dao::Error::Kind::Busy:
            return EroareFisier{70,
                                QStringLiteral("Baza de date nu a putut fi copiata intr-o stare unitara: alt utilizator "
                                               "scrie in ea de prea mult timp. Incercati din nou peste cateva momente. ") +
                                    (QFileInfo::exists(destinatie) ? QStringLiteral("Fisierul ") + nume(destinatie) +
                                                                         QStringLiteral(" a ramas neschimbat")
                                                                   : QStringLiteral("Nu a fost creat niciun fisier")),
                                std::nullopt};
        default:
            return EroareFisier{75, e.message(), std::nullopt};
        }
    }
    if (esec) return scriere(*esec);
    if (auto e = copie.commit()) return scriere(*e);
    return std::nullopt;
}

QString VerificareBazaDate(const QString& cale) {
    QString problema = ProblemaBazaDate(cale);
    if (!problema.isEmpty()) {
        // The reason only: the caller names the file the user knows.
        const int rand = problema.indexOf(QStringLiteral("\r\n"));
        return rand >= 0 ? problema.mid(rand + 2) : problema;
    }
    try {
        const auto db = dao::Database::open(cale);
        QString constatari;
        // What the check found is the engine's own words, for IT alone.
        if (!db->integrityCheck(&constatari))
            return QStringLiteral("Fisierul este deteriorat (verificarea integritatii lui a gasit erori).");
    } catch (const dao::Error& e) {
        return e.message();
    }
    return {};
}

QString LipsuriSchema(const QString& cale, std::optional<dao::Error>* eroare) {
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
        if (eroare) {
            *eroare = e;
            return {};
        }
        return QStringLiteral("Fisierul nu poate fi citit. ") + e.message();
    }
    if (lipsuri.isEmpty()) return {};
    constexpr int kAfisate = 5;
    QString lista = lipsuri.mid(0, kAfisate).join(QStringLiteral(", "));
    if (lipsuri.size() > kAfisate) lista += QStringLiteral(" si inca %1").arg(lipsuri.size() - kAfisate);
    return QStringLiteral("Fisierul nu are toate tabelele programului: lipseste ") + lista + QStringLiteral(".");
}

QString VerificareRestaurare(const QString& cale) {
    QString motiv = VerificareBazaDate(cale);
    if (motiv.isEmpty()) motiv = LipsuriSchema(cale);
    if (!motiv.isEmpty()) motiv += QStringLiteral(" Alegeti alta copie de siguranta.");
    return motiv;
}

QString Nereparabil() {
    return QStringLiteral("Fisierul este deteriorat mai mult decat poate repara programul. Refaceti baza de date "
                          "dintr-o copie de siguranta (meniul Fisier-Refacere baza de date).");
}

QString MotivInlocuire(const FileWriter::Failure& e) {
    QString ceFaceti;
    switch (e.number) {
    case 61:
        ceFaceti = QStringLiteral("Eliberati spatiu pe disc si incercati din nou.");
        break;
    case 70:
        ceFaceti = QStringLiteral("Cereti responsabilului IT drept de scriere la fisier, la dosarul lui si pe "
                                  "disc, si incercati din nou.");
        break;
    case 75:
    case 76:
        ceFaceti = QStringLiteral("Verificati discul sau legatura la retea si incercati din nou.");
        break;
    default:
        ceFaceti = QStringLiteral("Anuntati responsabilul IT.");
        break;
    }
    return QStringLiteral("Fisierul ") + nume(e.path) + QStringLiteral(" nu poate fi inlocuit (") + e.description +
           QStringLiteral("). ") + ceFaceti;
}

QString Reparare(const QString& cale, QString* detalii) {
    const QFileInfo info(cale);
    const QString lucru = QDir(info.absolutePath()).filePath(kLucru);
    // Why the work stops: the engine's words are for IT (the box's details);
    // a file the engine cannot read whole is beyond what a repair mends.
    const auto esec = [&](const dao::Error& e) {
        QFile::remove(lucru);
        if (detalii) *detalii = e.technical();
        return e.kind() == dao::Error::Kind::Damaged ? Nereparabil() : e.message();
    };
    if (!info.isFile()) return QStringLiteral("Fisierul ") + QDir::toNativeSeparators(cale) + QStringLiteral(" nu exista.");
    // A read-only database stays read-only: it is not replaced by a writable copy.
    if (const auto e = FileWriter::checkReplaceable(cale)) return MotivInlocuire(*e);
    // Nobody else may have the file open from here until it is replaced: a
    // save made meanwhile would go into the file being replaced.
    dao::ExclusiveUse::Refusal refuz{};
    const auto singur = dao::ExclusiveUse::take(cale, refuz);
    if (!singur) return dao::ExclusiveUse::explain(refuz, info.absoluteFilePath());
    // A work file left by an earlier run that stopped half-way is of no use.
    if (!StergereLucruReparare(cale))
        return QStringLiteral("Fisierul de lucru ") + QDir::toNativeSeparators(lucru) +
               QStringLiteral(" ramas de la o reparare anterioara nu poate fi sters.");
    const dao::PrivateFile privat(lucru);
    try {
        const auto db = dao::Database::open(cale);
        db->compactInto(lucru);
        db->close();
        // The compaction copies each index as it stands: an index whose
        // entries disagree with their table is rebuilt from the table, in the
        // order every SQLite program keeps.
        dao::rebuildIndexes(lucru);
    } catch (const dao::Error& e) {
        return esec(e);
    }
    IndexareBazaDate(lucru);
    QString motiv = VerificareBazaDate(lucru);
    // The file is sound for this program and for any other SQLite tool.
    QString constatari;
    if (motiv.isEmpty() && !dao::plainIntegrityCheck(lucru, &constatari)) {
        if (detalii) *detalii = constatari.section(QLatin1Char('\n'), 0, 0);
        motiv = Nereparabil();
    }
    if (!motiv.isEmpty()) {
        QFile::remove(lucru);
        return QStringLiteral("Copia compactata nu este buna: ") + motiv;
    }
    if (!singur->replacing(lucru, refuz)) {
        QFile::remove(lucru);
        return dao::ExclusiveUse::explain(refuz, info.absoluteFilePath());
    }
    // The compacted copy takes the database's mode and group, then its place.
    if (const auto e = FileWriter::replaceWith(lucru, info.absoluteFilePath())) {
        QFile::remove(lucru);
        return MotivInlocuire(*e);
    }
    return {};
}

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
        if ((QFileInfo::exists(f) || QFileInfo(f).isSymLink()) && !QFile::remove(f))
            return QStringLiteral("Fisierul de lucru ") + QDir::toNativeSeparators(f) +
                   QStringLiteral(" nu poate fi sters.");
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
    // The journal the compaction writes beside it goes too: left beside a
    // new work file, it would be taken for that file's.
    for (const QString& f : {lucru, lucru + QStringLiteral("-journal")})
        if (QFileInfo::exists(f) || QFileInfo(f).isSymLink()) sters = QFile::remove(f) && sters;
    return sters;
}

FileWriter::Failure RefuzBaza(const QString& cale) {
    return {70, QStringLiteral("este baza de date, deschisa de program"), cale, true};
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
    return false;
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
void afisareRegistru() { apel(startupHooks().showRegister); }

void eroareSistem(const ServiciiBD::EroareFisier& e) { windowkit::eroareSistem(e.numar, e.descriere); }

}  // namespace

void BackupBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Save;
    cerere.title = QStringLiteral("Salvare baza date curenta in fisier...");
    cerere.filter = kFiltruBackup;
    cerere.defaultSuffix = QStringLiteral("md_");
    if (const auto cale = dialogs().saveFile(cerere)) {
        // The database and the files beside it that it works with are in use.
        if (ServiciiBD::EsteFisierulBazei(*cale)) {
            windowkit::eroareScriere(ServiciiBD::RefuzBaza(*cale));
        } else {
            // The hidden copies that killed backups left in the folder, each
            // as large as the database, go first (those of a backup still
            // running stay).
            ServiciiBD::StergereCopiiBackup(QFileInfo(*cale).absolutePath());
            if (const auto e = ServiciiBD::CopieBazaDate(caleBaza(), *cale)) eroareSistem(*e);
        }
    }
    afisareRegistru();
}

void RestaurareBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Open;
    cerere.title = QStringLiteral("Restaurare baza de date din fisier...");
    cerere.filter = kFiltruBackup;
    const auto cale = dialogs().openFile(cerere);
    // A name typed by hand that leads nowhere is as a Cancel.
    if (!cale || !QFileInfo(*cale).isFile()) {
        afisareRegistru();
        return;
    }
    const auto refuz = [&cale](const QString& motiv) {
        MsgBox(QStringLiteral("Baza de date nu poate fi restaurata din fisierul ") + QDir::toNativeSeparators(*cale) +
                   QStringLiteral("!") + vb::vbCrLf + motiv + vb::vbCrLf +
                   QStringLiteral("Baza de date curenta a ramas neschimbata."),
               vb::vbCritical, windowkit::TitluEroareOperare);
    };
    // The database itself is no copy to restore (and read as a plain file
    // while it is held, it would lose the hold: see dao::ExclusiveUse).
    if (ServiciiBD::EsteFisierulBazei(*cale)) {
        refuz(QStringLiteral("Fisierul ales este chiar baza de date curenta. Alegeti o copie de siguranta (fisier .md_)."));
        afisareRegistru();
        return;
    }
    // A database that cannot be replaced where it lies (read-only, on a
    // read-only disk, in a folder that cannot be written) is told as such.
    if (const auto e = FileWriter::checkReplaceable(caleBaza())) {
        refuz(ServiciiBD::MotivInlocuire(*e));
        afisareRegistru();
        return;
    }
    // What restores killed half-way left beside the database goes first.
    ServiciiBD::StergereCopiiRestaurare(ProgramFolder::path());
    // Nobody else may have the file open, and no other program write into
    // it, from here until it is replaced: a save made meanwhile would be lost
    // with the file replaced. Taking it rolls the journal of an interrupted
    // write back into the file it belongs to, and refuses while another
    // program keeps the file in WAL mode; at the rename nothing of the old
    // file stays beside the restored one.
    dao::ExclusiveUse::Refusal motivRefuz{};
    const auto singur = dao::ExclusiveUse::take(caleBaza(), motivRefuz);
    if (!singur) {
        refuz(dao::ExclusiveUse::explain(motivRefuz, caleBaza()));
        afisareRegistru();
        return;
    }
    // The copy is checked whole under its temporary name (a file nobody else
    // knows); what is found is told of the file the user chose.
    const auto verificare = [&cale, &singur](const QString& copie) {
        const dao::PrivateFile privat(copie);
        const ServiciiBD::FisiereAlaturate alaturate(copie);
        // A backup left in the middle of a write is read as SQLite reads it:
        // with its journal (or its WAL) beside the copy, the first opening
        // rolls the write back (or writes the WAL in).
        QString motiv = alaturate.aducereDeLanga(*cale);
        if (motiv.isEmpty()) {
            IndexareBazaDate(copie);
            motiv = ServiciiBD::VerificareRestaurare(copie).replace(QDir::toNativeSeparators(copie),
                                                                    QDir::toNativeSeparators(*cale));
        }
        if (motiv.isEmpty()) motiv = alaturate.stergere();
        dao::ExclusiveUse::Refusal refuzCopie{};
        if (motiv.isEmpty() && !singur->replacing(copie, refuzCopie))
            motiv = dao::ExclusiveUse::explain(refuzCopie, caleBaza());
        return motiv;
    };
    // A copy that would leave the program without a usable database, or a
    // database that cannot be replaced (read-only, a full disk).
    const auto e = ServiciiBD::CopiereFisier(*cale, caleBaza(), verificare);
    if (e && e->numar != 53) refuz(e->scriere ? ServiciiBD::MotivInlocuire(*e->scriere) : e->descriere);
    afisareRegistru();
}

void ReparareBD() {
    descarcareRegistru();
    QString detalii;
    const QString motiv = ServiciiBD::Reparare(caleBaza(), &detalii);
    if (!motiv.isEmpty()) {
        MsgBox(QStringLiteral("Baza de date nu a putut fi reparata!") + vb::vbCrLf + motiv + vb::vbCrLf +
                   QStringLiteral("Fisierul tarv7.mdb a ramas neschimbat."),
               vb::vbCritical, windowkit::TitluEroareOperare, detalii);
    }
    afisareRegistru();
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
