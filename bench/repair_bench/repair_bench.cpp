// A repair and a restore of a laboratory's database, at its full size (100
// 000 instruments with ten years of documents, about 140 MB), as the program
// makes them now: the new content made in a file of its own (a restore
// reads the program's own backup where it lies, read-only, and makes no
// copy), written into tarv7.mdb itself through SQLite's online backup under
// its write lock while it is checked, and committed once found sound. Beside each, the earlier way: the same copy
// made and checked, then renamed over tarv7.mdb (a repair compacted with
// VACUUM INTO and rebuilt every index with REINDEX; a restore copied the
// backup's bytes). The backup (the database read through SQLite into a
// file) is timed too.
//
//   repair_bench [instruments] [--runs N] [--keep FILE]
//   repair_bench --repair FILE | --restore BACKUP FILE | --backup FILE TARGET
//
// Each figure is the best of N runs (3 by default), in milliseconds, with
// the ratio new / earlier. The second form runs one repair, restore or
// backup, as the program makes it, on a database of one's own (with other
// programs at work on it, say) and prints how it ended and how long it took.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

#include "../support/benchsupport.h"
#include "../support/laboratory.h"
#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "shell/dbservices.h"
#include "shell/startup.h"

namespace {

using benchkit::ms;

// The earlier repair: VACUUM INTO the work file, every index rebuilt there,
// both checks, then the work file renamed over the database.
bool reparareRedenumire(const QString& cale) {
    const QString lucru = QDir(QFileInfo(cale).absolutePath()).filePath("ntarv7.mdb");
    QFile::remove(lucru);
    const dao::PrivateFile privat(lucru);
    try {
        dao::Database::open(cale)->compactInto(lucru);
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(lucru).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(db, "REINDEX", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) return false;
    } catch (const dao::Error&) {
        return false;
    }
    IndexareBazaDate(lucru);
    if (ServiciiBD::VerificareCopie(lucru)) return false;
    return !FileWriter::replaceWith(lucru, cale);
}

// The earlier restore: the backup's bytes copied beside the database,
// checked, then renamed over it.
bool restaurareRedenumire(const QString& copie, const QString& cale) {
    return !ServiciiBD::CopiereFisier(copie, cale, [](const QString& temporar) {
        const dao::PrivateFile privat(temporar);
        IndexareBazaDate(temporar);
        return ServiciiBD::VerificareRestaurare(temporar);
    });
}

struct Masura {
    double cel = 1e18;  // the best run
    bool bun = true;
};

// Runs `lucru` `runs` times on a fresh copy of `model` at `cale`; the best time.
Masura masoara(int runs, const QString& model, const QString& cale, const std::function<bool()>& lucru) {
    Masura m;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(cale);
        QFile::copy(model, cale);
        dao::forgetFiles();
        QElapsedTimer t;
        t.start();
        m.bun = lucru() && m.bun;
        m.cel = std::min(m.cel, ms(t));
    }
    return m;
}

// The new repair's parts, once, one after the other: the rebuild, the
// checks, the writing into the database (the repair itself checks while it
// writes).
void parti(const QString& model, const QString& cale) {
    QFile::remove(cale);
    QFile::copy(model, cale);
    dao::forgetFiles();
    const QString lucru = QDir(QFileInfo(cale).absolutePath()).filePath("ntarv7.mdb");
    QFile::remove(lucru);
    dao::ExclusiveUse::Refusal refuz{};
    auto singur = dao::ExclusiveUse::take(cale, refuz);
    const dao::PrivateFile privat(lucru);
    QElapsedTimer t;
    t.start();
    const bool refacut = dao::rebuildInto(cale, lucru).done;
    const double refacere = ms(t);
    t.restart();
    IndexareBazaDate(lucru);
    const bool bun = !ServiciiBD::VerificareCopie(lucru);
    const double verificare = ms(t);
    t.restart();
    const bool scris = singur && singur->putInPlace(lucru);
    const double scriere = ms(t);
    std::printf("  repair's parts: rebuild %.0f ms%s, checks %.0f ms%s, written in %.0f ms%s\n", refacere,
                refacut ? "" : " (FAILED)", verificare, bun ? "" : " (FAILED)", scriere, scris ? "" : " (FAILED)");
    QFile::remove(lucru);
}

void linie(const char* ce, const Masura& nou, const Masura& vechi) {
    std::printf("%-9s new %8.0f ms%s   earlier %8.0f ms%s   ratio %.2f\n", ce, nou.cel, nou.bun ? "" : " (FAILED)", vechi.cel,
                vechi.bun ? "" : " (FAILED)", nou.cel / vechi.cel);
}

}  // namespace

// One operation on the files named: "<what> <ms> ms: <how it ended>".
int odata(const QStringList& args) {
    const QString ce = args.value(0);
    const QString baza = QFileInfo(ce == "--repair" ? args.value(1) : args.value(ce == "--restore" ? 2 : 1)).absoluteFilePath();
    ProgramFolder::setPath(QFileInfo(baza).absolutePath());
    QElapsedTimer t;
    t.start();
    QString rezultat;
    if (ce == "--repair") {
        rezultat = ServiciiBD::Reparare(baza).motiv;
    } else if (ce == "--restore") {
        rezultat = ServiciiBD::Restaurare(QFileInfo(args.value(1)).absoluteFilePath(), baza).motiv;
    } else {
        const auto e = ServiciiBD::CopieBazaDate(baza, QFileInfo(args.value(2)).absoluteFilePath());
        if (e) rezultat = e->descriere;
    }
    std::printf("%s %.0f ms: %s\n", qPrintable(ce.mid(2)), ms(t), rezultat.isEmpty() ? "done" : qPrintable(rezultat));
    return rezultat.isEmpty() ? 0 : 1;
}

int main(int argc, char** argv) {
    // As the program: a write past the file-size limit is a failed write
    // told by its box, not the end of the process by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "--repair" || args.value(0) == "--restore" || args.value(0) == "--backup") return odata(args);
    // 100 000 instruments with their history: about 140 MB.
    benchkit::Laborator m;
    m.buletine = 4000;
    m.liniiBuletine = 20000;
    m.certificate = 2000;
    m.rapoarte = 2000;
    m.liniiRapoarte = 4000;
    m.buletineMasurare = 2000;
    m.liniiMasurare = 2000;
    int runs = 3;
    QString keep;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--keep" && i + 1 < args.size()) keep = args[++i];
        else m.instrumente = std::max(1, args[i].toInt());
    }
    QTemporaryDir dir;
    const QString folder = dir.path();
    ProgramFolder::setPath(folder);
    const QString cale = QDir(folder).filePath("tarv7.mdb");
    const QString model = QDir(folder).filePath("model.mdb");
    const QString copie = QDir(folder).filePath("copie.md_");
    if (!QFile::copy(TARVEX_SHIPPED_DB, model)) {
        std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
        return 1;
    }
    QElapsedTimer t;
    t.start();
    benchkit::umplereLaborator(model, m);
    IndexareBazaDate(model);
    std::printf("database: %d instruments, %.1f MB, made in %.0f ms\n", m.instrumente,
                QFileInfo(model).size() / 1048576.0, ms(t));
    if (!keep.isEmpty()) QFile::copy(model, keep);
    QFile::copy(model, copie);

    // What a run that failed said.
    const auto reusit = [](const ServiciiBD::Rezultat& r) {
        if (!r.reusit()) std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(r.motiv), qPrintable(r.detalii));
        return r.reusit();
    };
    linie("repair", masoara(runs, model, cale, [&] { return reusit(ServiciiBD::Reparare(cale)); }),
          masoara(runs, model, cale, [&] { return reparareRedenumire(cale); }));
    parti(model, cale);
    linie("restore", masoara(runs, model, cale, [&] { return reusit(ServiciiBD::Restaurare(copie, cale)); }),
          masoara(runs, model, cale, [&] { return restaurareRedenumire(copie, cale); }));
    const QString salvare = QDir(folder).filePath("salvare.md_");
    const Masura backup = masoara(runs, model, cale, [&] { return !ServiciiBD::CopieBazaDate(cale, salvare); });
    const Masura octeti = masoara(runs, model, cale, [&] { return !ServiciiBD::CopiereFisier(cale, salvare); });
    std::printf("backup    through SQLite %8.0f ms%s   the file's bytes %8.0f ms   ratio %.2f\n", backup.cel,
                backup.bun ? "" : " (FAILED)", octeti.cel, backup.cel / octeti.cel);
    return 0;
}
