/*
 * Fills the bulletin bar's list of existing numbers and sets up each document's query tools.
 * citireNumere reads the numbers from tarv7.mdb, either at once or on a thread of its own.
 * PornireCitireNumereBuletine starts that thread, and NumereBuletineCitite takes its result.
 * Numbers read at a known change counter are kept, under a mutex, so a later read of the same file
 * at the same counter skips the database. Start-up is split in two: InceputInitializareInterogari
 * starts the reading and SfarsitInitializareInterogari fills the list from it.
 */
#include "shell/querytools.h"

#include <QMutex>

#include <future>
#include <optional>

#include "platform/dao/dao.h"
#include "platform/runtime/programfolder.h"
#include "platform/runtime/textorder.h"
#include "platform/ui/msgbox.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/numarbuletin.h"
#include "shell/valoricoloana.h"
#include "shell/windowkit.h"

namespace {

// n.baza is set first, so even a failed read names its file.
Bara::NumereBuletine citireNumere(const QString& cale) {
    Bara::NumereBuletine n;
    n.baza = cale;
    try {
        auto db = dao::Database::open(cale);
        // Counted before and after: equal, nothing was written in between,
        // and the numbers read are the file's at that counter.
        const std::optional<quint32> inainte = db->changeCounter();
        if (inainte) {
            if (std::optional<numarBuletin::Numere> retinute = Bara::NumereRetinute(cale, *inainte)) {
                n.numere = std::move(retinute->numere);
                n.prime = std::move(retinute->prime);
                n.contor = inainte;
                return n;
            }
        }
        // The reading also collects the numbers it left out (omise) and the prime entries.
        n.numere = numarBuletin::NumereBuletine(*db, &n.omise, &n.prime);
        // Kept only when the counter is known and unchanged; otherwise contor stays empty and no
        // later check takes the result as current.
        if (inainte && db->changeCounter() == inainte) {
            n.contor = inainte;
            Bara::RetineNumere(cale, n.contor, {n.numere, n.prime});
        }
    } catch (const dao::Error& e) {
        // A database error is returned in the result rather than thrown; umplereExistent and
        // ReumplereExistent report it.
        n.eroare = e;
    }
    return n;
}

struct Retinute {
    QMutex mutex;  // the numbers are read on a thread of their own too
    QString baza;
    std::optional<quint32> contor;
    numarBuletin::Numere numere;
};
Retinute& retinute() {
    static Retinute r;
    return r;
}

// The error is reported, but the list is still filled with whatever was read; an empty list is
// disabled.
void umplereExistent(const Bara::NumereBuletine& n) {
    if (n.eroare) windowkit::eroareBazaDate(*n.eroare);
    Bara::AnuntaNumereOmise(n);
    cb::Tool* existent = Bara::Unealta(QStringLiteral("Tool/BVM"), QStringLiteral("Existent"));
    if (!existent) return;
    if (n.numere.isEmpty()) existent->setEnabled(false);
    existent->addItems(n.numere);
}

// The reading started (by start-up, a save, a deletion or the bulletin
// window's showing) and not taken yet, and the file it reads.
struct CitireInCurs {
    std::future<Bara::NumereBuletine> numere;
    QString baza;
};
CitireInCurs& citireInCurs() {
    static CitireInCurs citire;
    return citire;
}

// Adds the "Numar" entry to the named list, when the bar has that tool.
void adaugaNumar(const char* band, const char* list) {
    if (cb::Tool* t = Bara::Unealta(QString::fromLatin1(band), QString::fromLatin1(list)))
        t->addItem(QStringLiteral("Numar"));
}

void ascunde(const char* band, const char* list) {
    if (cb::Tool* t = Bara::Unealta(QString::fromLatin1(band), QString::fromLatin1(list))) t->setVisible(false);
}

}  // namespace

namespace Module3 {

void InitInterogareBVM() {
    // Fills Existent with a reading done here and now; InceputInitializareInterogari reads on a
    // thread instead.
    if (Bara::Unealta(QStringLiteral("Tool/BVM"), QStringLiteral("Existent"))) umplereExistent(Bara::CitireNumereBuletine());
    adaugaNumar("Tool/BVM", "Interogare");
    ascunde("Tool/BVM", "Interogare2");
}

void InitInterogareBM() {
    adaugaNumar("Tool/BM", "Interogare");
    adaugaNumar("Tool/BM2", "Interogare02");
    ascunde("Tool/BM", "Interogare2");
    ascunde("Tool/BM2", "Interogare22");
}

void InitInterogareCE() {
    adaugaNumar("Tool/CE", "Interogare");
    ascunde("Tool/CE", "Interogare2");
}

void GenerareBVMAparat() {
    // Generates a bulletin only when the current table is Query2; otherwise shows the message
    // Bara::M1.
    if (TabelCurent == QLatin1String("Query2")) {
        apel(documentServices().frmBVM.GenerareBVM);
    } else {
        MsgBox(Bara::M1, vb::vbExclamation);
    }
}

// Maps a query tool's id to its table; any other id gives an empty name, which
// CampInterogareAcceptat refuses.
QString TabelInterogare(int L) {
    switch (L) {
    case 402: return QStringLiteral("TBVM");
    case 1001: return QStringLiteral("TBTestare");
    case 1005: return QStringLiteral("TBM2");
    case 1031: return QStringLiteral("TBCE");
    default: return {};
    }
}

namespace {
// The fields the bulletin query compares (by number, by date, "Serie/nr." by
// the instrument's series, the rest as text); the other documents' queries
// compare any column of their table.
bool campBVM(const QString& camp) {
    static const QStringList campuri = {
        QStringLiteral("Buc"),         QStringLiteral("Cost"),         QStringLiteral("Total"),
        QStringLiteral("TVA"),         QStringLiteral("Total_general"), QStringLiteral("Cost_total_cifre"),
        QStringLiteral("Data"),        QStringLiteral("Data_predare"), QStringLiteral("Serie/nr."),
        QStringLiteral("Numar"),       QStringLiteral("Departament"),  QStringLiteral("Utilizator"),
        QStringLiteral("Client"),      QStringLiteral("Laborator"),    QStringLiteral("NML"),
        QStringLiteral("Etalon"),      QStringLiteral("Rezultat"),     QStringLiteral("Valabilitate"),
        QStringLiteral("CEC"),         QStringLiteral("Cont"),         QStringLiteral("Sef"),
        QStringLiteral("Verificator"), QStringLiteral("Reprezentant"), QStringLiteral("BI"),
        QStringLiteral("Interval"),    QStringLiteral("Producator"),   QStringLiteral("Denumire"),
        QStringLiteral("Clasa_precizie"), QStringLiteral("Valuta"),
    };
    return campuri.contains(camp);
}
}  // namespace

bool CampInterogareAcceptat(int L, const QString& camp) {
    const QString tabel = TabelInterogare(L);
    cb::Tool* lista = activeBar().tool(QString::number(L));
    // Refused for an unknown id, a tool missing from the active bar or an empty field.
    if (tabel.isEmpty() || !lista || camp.isEmpty()) return false;
    // A field of the list, or one typed that the document's query compares.
    if (!lista->list().contains(camp) && L == 402 && !campBVM(camp)) return false;
    // "Serie/nr." is compared by the instrument's series, so it is accepted without the schema
    // check.
    if (L == 402 && camp == QLatin1String("Serie/nr.")) return true;
    try {
        // The column's own name, as the schema has it (in any letter case, without brackets).
        auto db = dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb")));
        // Accepted when the table has a column of that name in any letter case. A database error
        // is reported and refuses the field.
        return db->fieldNames(tabel).contains(camp, Qt::CaseInsensitive);
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(e);
        return false;
    }
}

}  // namespace Module3

namespace Bara {

void InitializareInterogari() {
    Module3::InitInterogareBVM();
    Module3::InitInterogareBM();
    Module3::InitInterogareCE();
}

void NumarNegasit(DocumentInterogat document, const char* lista, const QString& camp, const QString& valoare,
                  const QString& numar) {
    const StareInterogare& q = InterogareDocument(document);
    cb::Tool* t = activeBar().tool(QString::fromLatin1(lista));
    // Acts only while the document's query is still on the same field and value as the number's
    // search.
    if (!t || numar.isEmpty() || q.CampInterogare != camp || q.ValoareInterogare != valoare) return;
    QStringList numere = t->list();
    // Removes every entry TextOrder counts equal to the number; the list is rewritten only when
    // one was removed.
    if (numere.removeIf([&numar](const QString& n) { return TextOrder::compare(n, numar) == 0; }) > 0) t->setList(numere);
}

void RetineNumere(const QString& baza, std::optional<quint32> contor, const numarBuletin::Numere& numere) {
    Retinute& r = retinute();
    QMutexLocker blocare(&r.mutex);
    r.baza = baza;
    r.contor = contor;
    // Without a counter nothing is kept, so NumereRetinute cannot find these numbers.
    r.numere = contor ? numere : numarBuletin::Numere{};
}

std::optional<numarBuletin::Numere> NumereRetinute(const QString& baza, quint32 contor) {
    Retinute& r = retinute();
    QMutexLocker blocare(&r.mutex);
    // A hit needs the same file and the same counter.
    if (!r.contor || *r.contor != contor || r.baza != baza) return std::nullopt;
    return r.numere;
}

void AnuntaNumereOmise(const NumereBuletine& n) {
    valoriColoana::AnuntaOmise(n.baza, QStringLiteral("TBVM"), QStringLiteral("Numar"), n.omise);
}

void PornireCitireNumereBuletine() {
    const QString baza = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    // Starts citireNumere on its own thread; its future stays in citireInCurs until it is taken.
    citireInCurs().numere = std::async(std::launch::async, citireNumere, baza);
    citireInCurs().baza = baza;
}

NumereBuletine CitireNumereBuletine() { return citireNumere(ProgramFolder::file(QStringLiteral("tarv7.mdb"))); }

NumereBuletine NumereBuletineCitite() {
    std::future<NumereBuletine>& citire = citireInCurs().numere;
    if (citire.valid()) {
        // get leaves the future invalid, so a later call reads afresh unless a new reading is
        // started.
        NumereBuletine n = citire.get();
        // What it read is the file's as it is now only while the file has
        // the counter it was read at (it may have been started long before).
        if (n.contor && n.baza == ProgramFolder::file(QStringLiteral("tarv7.mdb"))) {
            try {
                if (dao::Database::open(n.baza)->changeCounter() == n.contor) return n;
            } catch (const dao::Error&) {
            }
        }
    }
    // Otherwise the numbers are read now, on this thread.
    return CitireNumereBuletine();
}

void PregatireNumereBuletine() {
    // One under way for another file (the program's folder changed) is
    // waited for and left.
    if (citireInCurs().numere.valid() && citireInCurs().baza != ProgramFolder::file(QStringLiteral("tarv7.mdb")))
        IncheiereCitireNumere();
    // A new reading starts only when none is pending.
    if (!citireInCurs().numere.valid()) PornireCitireNumereBuletine();
}

void IncheiereCitireNumere() {
    // Waits for the reading and discards its result.
    if (citireInCurs().numere.valid()) citireInCurs().numere.get();
}

void AfisareNumere(const QStringList& numere) {
    cb::Tool* t = activeBar().tools().add(403, QStringLiteral("Existent"));
    const QStringList aratate = t->list();
    // One number added at the end only appends it: shown {1, 2}, read {1, 2, 3} adds 3. Any other
    // difference replaces the list, and an equal list is left alone.
    if (numere.size() == aratate.size() + 1 && numere.mid(0, aratate.size()) == aratate) {
        t->addItem(numere.back());
    } else if (aratate != numere) {
        t->setList(numere);
    }
    t->setEnabled(!numere.isEmpty());
    // The field "Numar"'s values are the same numbers.
    cb::Tool* valori = activeBar().tool(QStringLiteral("404"));
    // The tool 404, when it is showing the field "Numar", gets the same numbers, and the text
    // typed in it stays.
    if (valori && valori->caption() == QLatin1String("Numar") && valori->list() != numere) {
        const QString text = valori->text();
        valori->setList(numere);
        valori->setText(text);
    }
}

void ReumplereExistent(bool spuneEroarea) {
    const NumereBuletine n = NumereBuletineCitite();
    // The error is reported only when asked for, but the list is refilled in any case.
    if (n.eroare && spuneEroarea) windowkit::eroareBazaDate(*n.eroare);
    AnuntaNumereOmise(n);
    AfisareNumere(n.numere);
}

void InceputInitializareInterogari() {
    // A reading still pending is waited for before a new one starts.
    IncheiereCitireNumere();
    if (Unealta(QStringLiteral("Tool/BVM"), QStringLiteral("Existent"))) PornireCitireNumereBuletine();
    adaugaNumar("Tool/BVM", "Interogare");
    ascunde("Tool/BVM", "Interogare2");
    Module3::InitInterogareBM();
    Module3::InitInterogareCE();
}

void SfarsitInitializareInterogari() {
    // Without a reading started (no Existent tool), there is nothing to fill.
    if (!citireInCurs().numere.valid()) return;
    umplereExistent(NumereBuletineCitite());
    // The bar is laid out again after the list is filled.
    activeBar().recalcLayout();
}

}  // namespace Bara
