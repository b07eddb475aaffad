/*
 * Routes toolbar, menu and combo-box identifiers to the slots of the register window and the other
 * windows, all held in the one DocumentServices object that documentServices() returns. Comanda
 * handles 102 and 103 as the date and group filter toggles first. It then looks in a table of
 * rows, each pairing an identifier with a test of the register shown, a refusal box and an action.
 * Identifiers 1 to 15 then switch the register, and 16 to 22 become record operations. The filter
 * state lives in the globals FiltruDataActiv and FiltruGrupActiv (0 off, -1 on), which
 * RefreshGeneral reads to apply whichever filters are on.
 */
#include "shell/dispatcher.h"

#include <vector>

#include "platform/ui/msgbox.h"
#include "shell/bars.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/querytools.h"

// A function-local static: one DocumentServices is built on the first call and shared by every
// caller, so the slots filled in elsewhere are the ones the dispatcher calls.
DocumentServices& documentServices() {
    static DocumentServices services;
    return services;
}

namespace Bara {

// The command table refers to these refusal texts by address, so they must live as long as the
// table does; namespace-scope constants do.
const QString M1 = QStringLiteral("Alegeti o inregistrare din tabelul 'Aparate'!");
const QString M2 = QStringLiteral("Nu se pot genera Buletine de Verificare pentru propriile etaloane!");
const QString M3 = QStringLiteral("Operatia se poate efectua doar \r\ncu planificatorul deschis!");
const QString M4 = QStringLiteral("Pentru deschiderea Planificatorului deschideti mai intii registrul 'Aparate'!");
const QString M5 = QStringLiteral("Pentru vizualizarea Fisei deschideti mai intii registrul 'Aparate'!");
const QString M6 = QStringLiteral("Toate inregistrarile din planificator se vor pierde !!!");
const QString M7 =
    QStringLiteral("Selectati registrul Aparate!\r\nOperatia se poate efectua doar in registrul Aparate!");
const QString M8 =
    QStringLiteral("Selectati regsitrul Aparate!\r\nOperatia se poate efectua doar in registrul Aparate!");
const QString M9 = QStringLiteral(
    "In registrul de interogare nu se pot face operatii de editare (adaugare/modificare/stergere)!");

namespace {

const QString kEroareOperare = QStringLiteral("Eroare operare...");
const QString kAtentie = QStringLiteral("Atentie...");
const QString kRegistruInterogare = QStringLiteral("TAparate - interogare");

DocumentServices& svc() { return documentServices(); }

// The two tests of the register shown.
bool registruAparate() { return TabelCurent == QLatin1String("Query2") || TabelCurent == QLatin1String("TAparate"); }
// registruAparate accepts Query2 or TAparate, registruStrict only Query2. Commands tested Strict
// are therefore refused over TAparate, where RegistruAparate commands still run.
bool registruStrict() { return TabelCurent == QLatin1String("Query2"); }
// An unset PlanerAfisat slot counts as a planner not shown, so every Planificator command is
// refused.
bool planerAfisat() { return svc().frmTabele.PlanerAfisat && svc().frmTabele.PlanerAfisat(); }

// The documents and the card start from the current instrument's pane: one
// the database failed to fill is read again, and when it fails again its
// box is all the command says (no refusal read from an empty pane).
bool panouCitit() { return !svc().frmTabele.PanouCitit || svc().frmTabele.PanouCitit(); }

// The icon is added to vbOKOnly, so the box has a single OK button and its answer is dropped.
void refuz(const QString& text, int icon, const QString& title = QString()) { MsgBox(text, vb::vbOKOnly + icon, title); }

void laBara() { activeBar().recalcLayout(); }

// A band that Banda cannot find is skipped without a word.
void arataBanda(const char* name, bool visible) {
    if (cb::Band* b = Banda(QString::fromLatin1(name))) b->setVisible(visible);
}

// Only tools of the "Selectie" bar are ticked; a tool that is not found is skipped.
void bifa(const char* tool, bool checked) {
    if (cb::Tool* t = Unealta(QStringLiteral("Selectie"), QString::fromLatin1(tool))) t->setChecked(checked);
}

void arataRefresh(bool visible) {
    if (cb::Tool* t = Unealta(QStringLiteral("Selectie"), QStringLiteral("bRefresh"))) t->setVisible(visible);
}

// A number picked in a document's number list runs that document's own
// query again with the number.
template <class F>
void interogareCuNumar(const F& slot, DocumentInterogat document, const QString& numar) {
    // The field and value come from that document's stored query state and are passed ahead of the
    // number, so the slot receives field, value, number in that order.
    const StareInterogare q = InterogareDocument(document);
    apel(slot, q.CampInterogare, q.ValoareInterogare, numar);
}

// A register menu item of the register window: 0 to 2 and 4 to 13.
bool elementMeniuRegistre(int index) { return (index >= 0 && index <= 2) || (index >= 4 && index <= 13); }

}  // namespace

// Leaves both filter modes at once: bands hidden, flags cleared, tools unticked, refresh hidden.
// It does not reload the register; the caller does that (Comanda calls mTabele_Click right after).
void IesireModFiltru() {
    arataBanda("Grup", false);
    arataBanda("Data", false);
    FiltruDataActiv = 0;
    FiltruGrupActiv = 0;
    bifa("Data", false);
    bifa("Grup", false);
    arataRefresh(false);
    laBara();
}

namespace {

void filtruData() {
    // The last argument is 0, the same value RefreshGeneral(0) passes.
    apel(svc().frmTabele.FiltruData, DataStart(), DataStop(), NextCal(), int16_t{0});
}

void filtruGrup() { apel(svc().frmTabele.FiltruGrup, ColoanaGrup(), int16_t{0}); }

// Toggles the date filter after hiding the planner. With the date filter off and the group filter
// on, switching the date filter on goes through RefreshGeneral(0), which sees both flags set and
// calls FiltruGeneral. Switching it off with the group filter on reapplies the group filter alone.
// With neither filter on, it calls mTabele_Click(0) and hides the refresh tool.
void comutareData() {
    if (!registruAparate()) {
        refuz(M8, vb::vbCritical, kEroareOperare);
        return;
    }
    apel(svc().frmTabele.PlanerVisible, false);
    if (FiltruDataActiv != 0) {
        arataBanda("Data", false);
        bifa("Data", false);
        FiltruDataActiv = 0;
        if (FiltruGrupActiv != 0) {
            filtruGrup();
        } else {
            apel(svc().frmTabele.mTabele_Click, int16_t{0});
            arataRefresh(false);
        }
    } else {
        arataBanda("Data", true);
        bifa("Data", true);
        arataRefresh(true);
        // The flag must be set before RefreshGeneral, which reads both flags to choose the filter.
        FiltruDataActiv = -1;
        if (FiltruGrupActiv != 0) RefreshGeneral(0);
        else filtruData();
    }
    laBara();
}

// Mirror of comutareData with date and group swapped; a register other than Query2 or TAparate is
// refused with M7.
void comutareGrup() {
    if (!registruAparate()) {
        refuz(M7, vb::vbCritical, kEroareOperare);
        return;
    }
    apel(svc().frmTabele.PlanerVisible, false);
    if (FiltruGrupActiv != 0) {
        arataBanda("Grup", false);
        bifa("Grup", false);
        FiltruGrupActiv = 0;
        if (FiltruDataActiv != 0) {
            filtruData();
        } else {
            apel(svc().frmTabele.mTabele_Click, int16_t{0});
            arataRefresh(false);
        }
    } else {
        arataBanda("Grup", true);
        bifa("Grup", true);
        arataRefresh(true);
        // Set before RefreshGeneral, for the same reason as in comutareData.
        FiltruGrupActiv = -1;
        if (FiltruDataActiv != 0) RefreshGeneral(0);
        else filtruGrup();
    }
    laBara();
}

// The command table: each identifier with its check (and refusal) and its action.
enum class Test { Niciunul, RegistruAparate, Strict, Planificator, FaraInterogare };

// A null text makes the refusal silent: Comanda shows a box only when text is set.
struct Refuz {
    const QString* text;
    int icon;
    const QString* title;  // nullptr: the application's title
};

// actiune is a plain function pointer, so every lambda in the table must capture nothing.
struct Rand {
    int N;
    Test test;
    Refuz refuz;
    void (*actiune)();
};

const QString kEroareDeOperare = QStringLiteral("Eroare de operare...");

void buletinNou() {
    if (!panouCitit()) return;
    // The laboratory's own standards get no bulletin: field 19 of the pane must say "Nu".
    const QString etalon = svc().frmTabele.TabelAparat ? svc().frmTabele.TabelAparat(9, 3) : QString();
    if (etalon != QLatin1String("Nu")) {
        refuz(M2, vb::vbCritical, kEroareDeOperare);
        return;
    }
    Module3::GenerareBVMAparat();
}

void planificareAutomata() {
    // The automatic planning reads the instrument register: over any other
    // register it would empty the planner and then plan nothing.
    if (!registruStrict()) {
        MsgBox(M4, vb::vbCritical, kEroareOperare);
        return;
    }
    // Only Yes goes on; the planner is emptied first and then filled automatically, in that order.
    if (MsgBox(M6, vb::vbYesNo + vb::vbInformation, kAtentie) != vb::vbYes) return;
    apel(svc().frmTabele.DeletePlaner);
    apel(svc().frmTabele.AddInPlanerAut);
}

void cautare() {
    CautareEditare = 0;
    apel(svc().ferestre.frmSearch);
}

const std::vector<Rand>& tabelComenzi() {
    // Rows with this refusal and a test that can fail, such as 208 over the interrogation
    // register, return silently.
    static const Refuz niciunul{nullptr, 0, nullptr};
    static const std::vector<Rand> rows = {
        {208, Test::FaraInterogare, niciunul, [] { RefreshGeneral(0); }},
        {209, Test::Niciunul, niciunul, [] { apel(svc().ferestre.TiparireRegistru); }},
        {210, Test::Niciunul, niciunul, [] { apel(svc().ferestre.ExportTabel); }},
        {401, Test::RegistruAparate, {&M1, vb::vbExclamation, nullptr}, buletinNou},
        {601, Test::Planificator, {&M3, vb::vbCritical, &kEroareOperare}, [] { apel(svc().frmTabele.AddInPlaner); }},
        {602, Test::Planificator, {&M3, vb::vbCritical, &kEroareOperare},
         [] { apel(svc().frmTabele.DeleteMemoField); }},
        {603, Test::Strict, {&M4, vb::vbCritical, &kEroareOperare}, [] { apel(svc().frmTabele.PlanerVisible, true); }},
        {902, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmSplash); }},
        {903, Test::Niciunul, niciunul,
         [] {
             // The register window is unloaded before the backup or restore starts. Row 1009
             // leaves this to ReparareBD, which unloads the window itself.
             apel(svc().frmTabele.Unload);
             apel(svc().ferestre.BackupBD);
         }},
        {904, Test::Niciunul, niciunul,
         [] {
             apel(svc().frmTabele.Unload);
             apel(svc().ferestre.RestaurareBD);
         }},
        {905, Test::Niciunul, niciunul, [] { apel(svc().ferestre.Ajutor); }},
        {984, Test::Strict, {&M5, vb::vbCritical, &kEroareOperare},
         [] {
             // The card opens only once the current instrument's pane could be read.
             if (panouCitit()) apel(svc().ferestre.frmFisa);
         }},
        {992, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmStart); }},
        {993, Test::Niciunul, niciunul, [] { apel(svc().ferestre.Iesire); }},
        {995, Test::Planificator, {&M3, vb::vbCritical, &kEroareOperare}, planificareAutomata},
        {996, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmFin); }},
        {997, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmSet); }},
        {999, Test::RegistruAparate, {&M7, vb::vbCritical, &kEroareOperare}, cautare},
        {1000, Test::Niciunul, niciunul, [] { apel(svc().frmBM.GenerareBM); }},
        {1004, Test::Niciunul, niciunul, [] { apel(svc().frmBM2.GenerareBM); }},
        {1008, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmAnualPlanificare); }},
        {1009, Test::Niciunul, niciunul, [] { apel(svc().ferestre.ReparareBD); }},
        {1010, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmSQL); }},
        {1011, Test::Niciunul, niciunul, [] { apel(svc().ferestre.frmLista); }},
        {1020, Test::Niciunul, niciunul, [] { apel(svc().frmTabele.DeletePlaner); }},
        {1030, Test::Niciunul, niciunul,
         [] {
             if (panouCitit()) apel(svc().frmCE.GenerareCE);
         }},
    };
    return rows;
}

bool trece(Test test) {
    switch (test) {
    case Test::Niciunul: return true;
    case Test::RegistruAparate: return registruAparate();
    case Test::Strict: return registruStrict();
    case Test::Planificator: return planerAfisat();
    case Test::FaraInterogare: return TabelCurent != kRegistruInterogare;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

}  // namespace

// The first table row with a matching N decides, and a failed test ends the command. Identifiers
// not in the table fall through to the register range: N=5 gives item 4, so the filters are exited
// and mTabele_Click(4) runs. N=4 gives item 3, which is not a register item, so nothing happens.
void Comanda(int N) {
    if (N == 102) {
        comutareData();
        return;
    }
    if (N == 103) {
        comutareGrup();
        return;
    }
    for (const Rand& r : tabelComenzi()) {
        if (r.N != N) continue;
        if (!trece(r.test)) {
            if (r.refuz.text) refuz(*r.refuz.text, r.refuz.icon, r.refuz.title ? *r.refuz.title : QString());
            return;
        }
        r.actiune();
        return;
    }
    if (N >= 1 && N <= 15) {
        // Identifiers 4 and 15 would reach register menu items that do not exist.
        if (!elementMeniuRegistre(N - 1)) return;
        IesireModFiltru();
        apel(svc().frmTabele.PlanerVisible, false);
        apel(svc().frmTabele.mTabele_Click, static_cast<int16_t>(N - 1));
        return;
    }
    // The record path.
    if (TabelCurent == kRegistruInterogare) {
        if (N >= 19 && N <= 22) apel(svc().frmTabele.mOperatii_Click, static_cast<int16_t>(N - 16));
        else refuz(M9, vb::vbInformation, kAtentie);
        return;
    }
    if (N >= 16 && N <= 22) apel(svc().frmTabele.mOperatii_Click, static_cast<int16_t>(N - 16));
}

// A null tool is ignored.
void ToolClick(cb::Tool* tool) {
    if (tool) Comanda(tool->id());
}

void ComboChange(cb::Tool* tool) {
    if (tool) Lista(tool->id(), tool->text(), tool->listIndex(), tool->caption());
}

// Dispatches a list change by list identifier L. Empty text breaks out and still lays the bar out
// again; a refusal returns before that.
void Lista(int L, const QString& T, int index, const QString& caption) {
    DocumentServices& s = svc();
    switch (L) {
    case 101:
        // An entry at an index with no register menu item (none in the layout) does nothing.
        if (elementMeniuRegistre(index)) {
            arataBanda("Grup", false);
            arataBanda("Data", false);
            apel(s.frmTabele.mTabele_Click, static_cast<int16_t>(index));
        }
        break;
    case 302:
        // The text reaches UpdateCombo with "T" put in front of it.
        UpdateCombo(QStringLiteral("T") + T);
        break;
    case 402:
    case 403:
    case 404:
    case 405:
        if (T.isEmpty()) break;
        if (!registruStrict()) {
            refuz(M1, vb::vbExclamation);
            return;  // the bar is not laid out again
        }
        if (L == 402) {
            // Direct queries (402, 1001, 1005, 1031) run only when CampInterogareAcceptat accepts
            // the list identifier and text. The "Dupa" lists pass the caption as the field, T as
            // the value and an empty third text.
            if (Module3::CampInterogareAcceptat(L, T)) apel(s.frmBVM.InterogareBVM, T);
        } else if (L == 403) {
            if (panouCitit()) apel(s.frmBVM.BVMExistent, T);
        } else if (L == 404) {
            apel(s.frmBVM.InterogareBVMDupa, caption, T, QString());
        } else {
            interogareCuNumar(s.frmBVM.InterogareBVMDupa, DocumentInterogat::BVM, T);
        }
        break;
    case 1001:
        if (!T.isEmpty() && Module3::CampInterogareAcceptat(L, T)) apel(s.frmBM.InterogareBM, T);
        break;
    case 1003:
        if (!T.isEmpty()) apel(s.frmBM.InterogareBMDupa, caption, T, QString());
        break;
    case 1002:
        if (!T.isEmpty()) interogareCuNumar(s.frmBM.InterogareBMDupa, DocumentInterogat::BM, T);
        break;
    case 1005:
        if (!T.isEmpty() && Module3::CampInterogareAcceptat(L, T)) apel(s.frmBM2.InterogareBM, T);
        break;
    case 1007:
        if (!T.isEmpty()) apel(s.frmBM2.InterogareBMDupa, caption, T, QString());
        break;
    case 1006:
        if (!T.isEmpty()) interogareCuNumar(s.frmBM2.InterogareBMDupa, DocumentInterogat::BM2, T);
        break;
    case 1031:
        if (!T.isEmpty() && Module3::CampInterogareAcceptat(L, T)) apel(s.frmCE.InterogareCE, T);
        break;
    case 1033:
        if (!T.isEmpty()) apel(s.frmCE.InterogareCEDupa, caption, T, QString());
        break;
    case 1032:
        if (!T.isEmpty()) interogareCuNumar(s.frmCE.InterogareCEDupa, DocumentInterogat::CE, T);
        break;
    default:
        break;
    }
    laBara();
}

// Both filters on: FiltruGeneral. One on: that filter alone. None on: nothing is called. C is
// passed through unchanged.
void RefreshGeneral(int16_t C) {
    FrmTabeleSlots& t = svc().frmTabele;
    if (FiltruDataActiv != 0 && FiltruGrupActiv != 0) {
        apel(t.FiltruGeneral, ColoanaGrup(), DataStart(), DataStop(), NextCal(), C);
    } else if (FiltruDataActiv != 0) {
        apel(t.FiltruData, DataStart(), DataStop(), NextCal(), C);
    } else if (FiltruGrupActiv != 0) {
        apel(t.FiltruGrup, ColoanaGrup(), C);
    }
}

}  // namespace Bara
