#include "shell/dbservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/documentservices.h"
#include "shell/startup.h"

namespace ServiciiBD {

namespace {

const QString kBaza = QStringLiteral("tarv7.mdb");
const QString kLucru = QStringLiteral("ntarv7.mdb");

EroareFisier negasit() { return {53, QStringLiteral("File not found")}; }
EroareFisier caleNegasita() { return {76, QStringLiteral("Path not found")}; }
EroareFisier permisiune() { return {70, QStringLiteral("Permission denied")}; }
EroareFisier accesFisier() { return {75, QStringLiteral("Path/File access error")}; }
EroareFisier discPlin() { return {61, QStringLiteral("Disk full")}; }

// The failure of a write, by what the system said.
EroareFisier eroareScriere(int err) {
    if (err == ENOSPC) return discPlin();
    if (err == EACCES || err == EPERM || err == EROFS) return permisiune();
    return accesFisier();
}

// What stands in the way of writing `destinatie`, before anything is written.
std::optional<EroareFisier> verificareDestinatie(const QString& destinatie) {
    const QFileInfo tinta(destinatie);
    const QFileInfo dosar(tinta.absolutePath());
    if (destinatie.isEmpty() || !dosar.isDir()) return caleNegasita();
    if (tinta.isDir()) return accesFisier();
    if (tinta.exists() && !tinta.isWritable()) return permisiune();
    if (!dosar.isWritable()) return permisiune();
    return std::nullopt;
}

bool sincronizare(QFile& f) { return f.flush() && ::fsync(f.handle()) == 0; }

}  // namespace

std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare) {
    const QFileInfo info(sursa);
    if (!info.exists() || !info.isFile()) return negasit();
    if (auto e = verificareDestinatie(destinatie)) return e;

    QFile in(sursa);
    if (!in.open(QIODevice::ReadOnly)) return in.error() == QFileDevice::PermissionsError ? permisiune() : accesFisier();

    const QFileInfo tinta(destinatie);
    QTemporaryFile tmp(tinta.absolutePath() + QStringLiteral("/.") + tinta.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) return eroareScriere(errno);
    QByteArray bloc;
    while (!(bloc = in.read(1 << 20)).isEmpty()) {
        if (tmp.write(bloc) != bloc.size()) return eroareScriere(errno);
    }
    if (in.error() != QFileDevice::NoError) return accesFisier();
    if (!sincronizare(tmp)) return eroareScriere(errno);
    tmp.setPermissions(info.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    tmp.close();

    if (verificare) {
        const QString motiv = verificare(tmp.fileName());
        if (!motiv.isEmpty()) return EroareFisier{0, motiv};
    }
    // rename() puts the whole copy in place at once, replacing the old file.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(tinta.absoluteFilePath()).constData()) != 0)
        return eroareScriere(errno);
    tmp.setAutoRemove(false);
    return std::nullopt;
}

std::optional<EroareFisier> ScriereFisier(const QString& cale, const QByteArray& continut) {
    if (auto e = verificareDestinatie(cale)) return e;
    QSaveFile f(cale);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return eroareScriere(errno);
    if (f.write(continut) != continut.size()) {
        const int err = errno;
        f.cancelWriting();
        return eroareScriere(err);
    }
    if (!f.commit()) return eroareScriere(errno);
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
        if (!db->integrityCheck(&constatari))
            return QStringLiteral("Fisierul este deteriorat (") + constatari.section(QLatin1Char('\n'), 0, 0) +
                   QStringLiteral(").");
    } catch (const dao::Error& e) {
        return e.message();
    }
    return {};
}

QString Reparare(const QString& cale) {
    const QFileInfo info(cale);
    const QString lucru = QDir(info.absolutePath()).filePath(kLucru);
    if (!info.isFile()) return QStringLiteral("Fisierul ") + QDir::toNativeSeparators(cale) + QStringLiteral(" nu exista.");
    // A work file left by an earlier run that stopped half-way is of no use.
    if (QFileInfo::exists(lucru) && !QFile::remove(lucru))
        return QStringLiteral("Fisierul de lucru ") + QDir::toNativeSeparators(lucru) +
               QStringLiteral(" ramas de la o reparare anterioara nu poate fi sters.");
    try {
        const auto db = dao::Database::open(cale);
        db->compactInto(lucru);
        db->close();
    } catch (const dao::Error& e) {
        QFile::remove(lucru);
        return e.message();
    }
    const QString motiv = VerificareBazaDate(lucru);
    if (!motiv.isEmpty()) {
        QFile::remove(lucru);
        return QStringLiteral("Copia compactata nu este buna: ") + motiv;
    }
    if (std::rename(QFile::encodeName(lucru).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        const QString motivSistem = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(lucru);
        return QStringLiteral("Fisierul ") + QDir::toNativeSeparators(lucru) + QStringLiteral(" nu poate fi redenumit (") +
               motivSistem + QStringLiteral(").");
    }
    return {};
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

void eroareSistem(const ServiciiBD::EroareFisier& e) {
    MsgBox(QStringLiteral("Eroare sistem: '") + e.descriere + QStringLiteral("'."), vb::vbCritical,
           QStringLiteral("Eroare ") + QString::number(e.numar));
}

}  // namespace

// A journal beside the database is the mark of a write that a program
// stopped half-way: opening the database puts the file back as it was
// before that write, so that the copy holds a whole database.
void incheiereScriereNeterminata() {
    if (!QFileInfo::exists(caleBaza() + QStringLiteral("-journal"))) return;
    try {
        dao::Database::open(caleBaza())->close();
    } catch (const dao::Error&) {
        // The copy goes on as the file stands.
    }
}

void BackupBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Save;
    cerere.title = QStringLiteral("Salvare baza date curenta in fisier...");
    cerere.filter = kFiltruBackup;
    cerere.defaultSuffix = QStringLiteral("md_");
    if (const auto cale = dialogs().saveFile(cerere)) {
        incheiereScriereNeterminata();
        if (const auto e = ServiciiBD::CopiereFisier(caleBaza(), *cale)) eroareSistem(*e);
    }
    afisareRegistru();
}

void RestaurareBD() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Open;
    cerere.title = QStringLiteral("Restaurare baza de date din fisier...");
    cerere.filter = kFiltruBackup;
    if (const auto cale = dialogs().openFile(cerere)) {
        const auto e = ServiciiBD::CopiereFisier(*cale, caleBaza(), ServiciiBD::VerificareBazaDate);
        if (e && e->numar == 0) {
            // A copy that would leave the program without a usable database.
            MsgBox(QStringLiteral("Baza de date nu poate fi restaurata din fisierul ") + QDir::toNativeSeparators(*cale) +
                       QStringLiteral("!") + vb::vbCrLf + e->descriere + vb::vbCrLf +
                       QStringLiteral("Baza de date curenta a ramas neschimbata."),
                   vb::vbCritical, QStringLiteral("Eroare program..."));
        } else if (!e) {
            // The journal of an interrupted write belonged to the file replaced.
            QFile::remove(caleBaza() + QStringLiteral("-journal"));
        }
    }
    afisareRegistru();
}

void ReparareBD() {
    descarcareRegistru();
    const QString motiv = ServiciiBD::Reparare(caleBaza());
    if (!motiv.isEmpty()) {
        MsgBox(QStringLiteral("Baza de date nu a putut fi reparata!") + vb::vbCrLf + motiv + vb::vbCrLf +
                   QStringLiteral("Fisierul tarv7.mdb a ramas neschimbat."),
               vb::vbCritical, QStringLiteral("Eroare program..."));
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
        eroareSistem({70, QStringLiteral("Permission denied")});
        return;
    }
    if (const auto e = ServiciiBD::ScriereFisier(*cale, ServiciiBD::TextExport(grid))) eroareSistem(*e);
}

void ExportTabel() {
    frmTabele* registru = frmTabele::current();
    if (!registru || !registru->isLoaded()) return;
    ExportTabel(registru->Tabel());
}

}  // namespace Module2
