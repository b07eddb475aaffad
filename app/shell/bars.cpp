/*
 * Owns the program's single command bar and the controls hosted on it. activeBar creates the bar
 * on first use and wires its events. IncarcareBara loads the shipped layout, checks it with
 * ElementeLipsa and applies saved user changes, and the start-up steps then seat the date-filter
 * controls and fill the group lists. The date edits, the radio buttons and the keys behind
 * "tIntrari" are function-local statics shared by the functions below. UpdateCombo fills the keys
 * and CheieIntrare reads them back, so the two stay in step. resetActiveBar deletes the bar and
 * these controls.
 */
#include "shell/bars.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFile>
#include <QFont>
#include <QPointer>
#include <QRadioButton>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/dispatcher.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/windowkit.h"

namespace {

// Created only by activeBar and cleared only by resetActiveBar.
cb::ActiveBar* theBar = nullptr;

struct Controale {
    // A QPointer becomes null when its widget is destroyed, so dt and optData create a new control
    // instead of using a dangling one.
    QPointer<QDateEdit> dt[2];
    QPointer<QRadioButton> optData[2];
    QPointer<QButtonGroup> grup;
};
Controale& controale() {
    static Controale c;
    return c;
}

// The keys of the rows behind the entries of "tIntrari", entry for entry.
QList<qint64>& cheiIntrari() {
    // Entry i of "tIntrari" has its key at index i; UpdateCombo replaces the whole list only after
    // a read that succeeds.
    static QList<qint64> chei;
    return chei;
}

void setDescriere(const QString& text) {
    // Does nothing when the layout lacks the status tool.
    if (cb::Tool* d = Bara::Unealta(QStringLiteral("Status"), QStringLiteral("Descriere"))) d->setCaption(text);
}

void connectHandlers(cb::ActiveBar* bar) {
    QObject::connect(bar, &cb::ActiveBar::toolClick, bar, [](cb::Tool* tool) { Bara::ToolClick(tool); });
    QObject::connect(bar, &cb::ActiveBar::comboChange, bar, [](cb::Tool* tool) { Bara::ComboChange(tool); });
    // Hovering shows a tool's description in the status band, and leaving the tool clears it.
    QObject::connect(bar, &cb::ActiveBar::mouseEnter, bar, [](cb::Tool* tool) { setDescriere(tool->description()); });
    QObject::connect(bar, &cb::ActiveBar::mouseExit, bar, [](cb::Tool*) { setDescriere(QString()); });
    // Only an accepted customisation is saved, to the file IncarcareBara reads at the next start.
    // A save that fails is reported and does not stop the program.
    QObject::connect(bar, &cb::ActiveBar::customizeEnd, bar, [](bool accepted) {
        if (!accepted) return;
        try {
            activeBar().saveChanges(ProgramFolder::file(QStringLiteral("UserChanges.tb2")));
        } catch (const cb::LayoutError& e) {
            MsgBox(e.message(), vb::vbCritical, windowkit::TitluEroareOperare, e.technical());
        }
    });
}

// The lookup tables of the group list, as the dictionary names them ("TTipuri").
bool tabelGrup(const QString& name) {
    // Uses the same range 2 to 31 that CompletareGrupuri offers in "tTabele". Empty slots are
    // skipped, so an empty name never matches.
    for (int i = 2; i <= 31; ++i)
        if (!Module1::TabeleCampuri[static_cast<size_t>(i)].isEmpty() &&
            Module1::TabeleCampuri[static_cast<size_t>(i)] == name)
            return true;
    return false;
}

}  // namespace

cb::ActiveBar& activeBar() {
    if (!theBar) {
        theBar = new cb::ActiveBar();
        connectHandlers(theBar);
    }
    return *theBar;
}

void resetActiveBar() {
    delete theBar;
    theBar = nullptr;
    Controale& c = controale();
    // Deleting a null QPointer's data is harmless, so controls that were never made are skipped.
    for (auto& d : c.dt) delete d.data();
    for (auto& o : c.optData) delete o.data();
    delete c.grup.data();
}

namespace Bara {

cb::Band* Banda(const QString& name) { return activeBar().band(name); }

cb::Band* BandaDocument(const QString& childName) {
    cb::Band* tool = Banda(QStringLiteral("Tool"));
    return tool ? tool->childBand(childName) : nullptr;
}

cb::Tool* UneltaValoare(int id, const QString& nume, const QString& banda, const QString& tip,
                        const QString& camp) {
    // When the bar gives no tool, nothing is configured and the caller gets nullptr.
    cb::Tool* t = activeBar().tools().add(id, nume);
    if (!t) return nullptr;
    const QString descriere = QStringLiteral("Interogare ") + tip + QStringLiteral(" dupa ") + camp;
    t->setKind(cb::ToolKind::Combo);
    t->setEditable(true);
    t->setCaption(camp);
    t->setToolTipText(descriere);
    t->setDescription(descriere);
    t->setText(QString());
    // The bar hands back a tool that an earlier query which found nothing hid.
    t->setVisible(true);
    t->setEnabled(true);
    // Inserted at count-1, that is just before the band's last tool, the number list ElementeLipsa
    // requires to stay last. Example: a band of 3 tools receives it at index 2.
    if (cb::Band* b = BandaDocument(banda)) b->tools().insert(b->tools().count() - 1, t);
    // Emptied here; the caller fills the list.
    t->clearList();
    return t;
}

cb::Tool* Unealta(const QString& band, const QString& tool) {
    cb::Band* b = activeBar().bandByPath(band);
    return b ? b->tools().item(tool) : nullptr;
}

QDateEdit* dt(int index) {
    Controale& c = controale();
    // Any index other than 0 means 1, so dt(5) is dt(1).
    index = index == 0 ? 0 : 1;
    if (!c.dt[index]) {
        auto* edit = new QDateEdit();
        edit->setObjectName(QStringLiteral("dt%1").arg(index));
        edit->setCalendarPopup(true);
        // Shows the short date format of the program's locale and starts at today; PresetareDate
        // sets the range later.
        edit->setDisplayFormat(Basic::locale().dateFormat(QLocale::ShortFormat));
        edit->setDate(Clock::today());
        c.dt[index] = edit;
    }
    return c.dt[index];
}

QRadioButton* optData(int index) {
    Controale& c = controale();
    index = index == 0 ? 0 : 1;
    // Creating optData(1) first also creates optData(0), so "Expira" is checked from the start.
    if (!c.optData[index]) {
        auto* option = new QRadioButton(index == 0 ? QStringLiteral("Expira") : QStringLiteral("Verificat"));
        option->setObjectName(QStringLiteral("optData%1").arg(index));
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSizeF(9.75);
        option->setFont(font);
        // Both buttons share one group, and a QButtonGroup is exclusive by default, so checking
        // one clears the other.
        if (!c.grup) c.grup = new QButtonGroup();
        c.grup->addButton(option);
        c.optData[index] = option;
        // "Expira" is the one selected at first.
        if (index == 0) option->setChecked(true);
        else if (!c.optData[0]) optData(0);
    }
    return c.optData[index];
}

QDate DataStart() { return dt(0)->date(); }
QDate DataStop() { return dt(1)->date(); }
bool NextCal() { return optData(0)->isChecked(); }

QStringList ElementeLipsa(cb::ActiveBar& bar) {
    QStringList missing;
    // Top-level bands are looked up by name.
    const char* bands[] = {"Meniu", "Tool", "Selectie", "Data", "Grup", "Status", "Bara", "tbSelectie"};
    for (const char* b : bands)
        if (!bar.band(QString::fromLatin1(b))) missing << QStringLiteral("banda \"%1\"").arg(QString::fromLatin1(b));
    struct Need {
        const char* band;
        const char* tool;
    };
    const Need tools[] = {
        {"Selectie", "Data"},        {"Selectie", "Grup"},         {"Selectie", "bRefresh"},
        {"Selectie", "tNrInreg"},    {"Data", "tDeLa"},            {"Data", "tLa"},
        {"Data", "tUrmatoarea"},     {"Data", "tUltima"},          {"Grup", "tTabele"},
        {"Grup", "tIntrari"},        {"Status", "Descriere"},      {"Tool/BVM", "Existent"},
        {"Tool/BVM", "Interogare"},  {"Tool/BVM", "Interogare2"},  {"Tool/BM", "Interogare"},
        {"Tool/BM", "Interogare2"},  {"Tool/BM2", "Interogare02"}, {"Tool/BM2", "Interogare22"},
        {"Tool/CE", "Interogare"},   {"Tool/CE", "Interogare2"},   {"Tool/Planificator", "DataPlan"},
    };
    // Tools are found by band path such as "Tool/BVM". A missing band is listed once: with
    // "Tool/BVM" absent, its three needed tools add one "banda" entry, not three.
    for (const Need& n : tools) {
        const QString band = QString::fromLatin1(n.band);
        cb::Band* b = bar.bandByPath(band);
        if (!b) {
            if (!missing.contains(QStringLiteral("banda \"%1\"").arg(band)))
                missing << QStringLiteral("banda \"%1\"").arg(band);
            continue;
        }
        if (!b->tools().item(QString::fromLatin1(n.tool)))
            missing << QStringLiteral("unealta \"%1\" din banda \"%2\"").arg(QString::fromLatin1(n.tool), band);
    }
    // The number lists stand last in their bands: the value tools go before them.
    const Need last[] = {{"Tool/BVM", "Interogare2"}, {"Tool/BM", "Interogare2"},
                         {"Tool/BM2", "Interogare22"}, {"Tool/CE", "Interogare2"}};
    for (const Need& n : last) {
        cb::Band* b = bar.bandByPath(QString::fromLatin1(n.band));
        // Missing bands, already reported above, and empty bands are skipped here.
        if (b && b->tools().count() > 0 && b->tools().item(b->tools().count() - 1)->name() != QLatin1String(n.tool))
            missing << QStringLiteral("unealta \"%1\" ca ultima din banda \"%2\"")
                           .arg(QString::fromLatin1(n.tool), QString::fromLatin1(n.band));
    }
    return missing;
}

namespace {
// The program cannot start without its command bar: the file ships with it.
const QString kFaraBara = QStringLiteral(
    "Programul nu poate porni fara bara de comenzi. Fisierul tarvex.tb2 se livreaza cu programul: "
    "reinstalati programul sau anuntati responsabilul IT.");
}  // namespace

bool IncarcareBara() {
    cb::ActiveBar& bar = activeBar();
    const QString layout = ProgramFolder::shippedFile(QStringLiteral("tarvex.tb2"));
    try {
        bar.loadLayout(layout);
    } catch (const cb::LayoutError& e) {
        MsgBox(e.message() + vb::vbCrLf + kFaraBara, vb::vbCritical, windowkit::TitluEroareOperare, e.technical());
        return false;
    }
    // A layout that loads can still lack parts the program needs; all of them are named in one
    // box.
    const QStringList missing = ElementeLipsa(bar);
    if (!missing.isEmpty()) {
        MsgBox(QStringLiteral("Fisierul \"%1\" nu contine: %2.").arg(layout, missing.join(QStringLiteral(", "))) +
                   vb::vbCrLf + kFaraBara,
               vb::vbCritical, windowkit::TitluEroareOperare);
        return false;
    }
    const QString changes = ProgramFolder::file(QStringLiteral("UserChanges.tb2"));
    // Having no changes file is normal. An unreadable one is reported, and the bar keeps the
    // shipped layout.
    if (QFile::exists(changes)) {
        try {
            bar.loadChanges(changes);
        } catch (const cb::LayoutError& e) {
            MsgBox(e.message() + vb::vbCrLf + QStringLiteral("Bara de comenzi se afiseaza fara modificarile salvate."),
                   vb::vbExclamation, QStringLiteral("Atentie..."), e.technical());
        }
    }
    // Placed on the main window only when one exists; the load still counts as successful
    // otherwise.
    if (frmMain* window = frmMain::instance()) bar.attach(window);
    return true;
}

void PresetareDate() {
    const QDate today = Clock::today();
    dt(0)->setDate(today);
    dt(1)->setDate(Basic::addMonths(today, 1));
}

void AsezareControaleData() {
    // Each control is placed only when its tool exists; ElementeLipsa has already required all
    // four at load.
    if (cb::Tool* t = Unealta(QStringLiteral("Data"), QStringLiteral("tDeLa"))) t->setControl(dt(0));
    if (cb::Tool* t = Unealta(QStringLiteral("Data"), QStringLiteral("tLa"))) t->setControl(dt(1));
    if (cb::Tool* t = Unealta(QStringLiteral("Data"), QStringLiteral("tUrmatoarea"))) t->setControl(optData(0));
    if (cb::Tool* t = Unealta(QStringLiteral("Data"), QStringLiteral("tUltima"))) t->setControl(optData(1));
}

void CompletareGrupuri() {
    cb::Tool* tabele = activeBar().tool(QStringLiteral("tTabele"));
    if (!tabele) return;
    QStringList intrari;
    for (int i = 2; i <= 31; ++i) {
        const QString& t = Module1::TabeleCampuri[static_cast<size_t>(i)];
        // mid(1) drops the leading "T", so "TTipuri" is listed as "Tipuri"; UpdateCombo and
        // ColoanaGrup add the "T" back.
        if (!t.isEmpty()) intrari << t.mid(1);
    }
    tabele->addItems(intrari);
    tabele->setText(Module1::TabeleCampuri[2].mid(1));
    tabele->setListIndex(0);
    // "tIntrari" starts with the entries of the first listed table, index 2.
    UpdateCombo(Module1::TabeleCampuri[2]);
    activeBar().recalcLayout();
}

void InitializareBare() {
    AsezareControaleData();
    CompletareGrupuri();
    activeBar().setAutoSize(1);
    activeBar().recalcLayout();
}

void AranjareBenzi() {
    if (cb::Band* b = Banda(QStringLiteral("Data"))) b->setVisible(false);
    if (cb::Band* b = Banda(QStringLiteral("Grup"))) b->setVisible(false);
    if (cb::Band* b = Banda(QStringLiteral("Selectie"))) b->setVisible(true);
    activeBar().recalcLayout();
}

void UpdateCombo(const QString& NumeTabel) {
    cb::Tool* intrari = activeBar().tool(QStringLiteral("tIntrari"));
    if (!intrari) return;
    QString tabel = NumeTabel;
    // An empty name means the table chosen in "tTabele", with "T" put back in front.
    if (tabel.isEmpty()) {
        cb::Tool* tabele = activeBar().tool(QStringLiteral("tTabele"));
        tabel = QStringLiteral("T") + (tabele ? tabele->text() : QString());
    }
    // Only a lookup table of the group list ever reaches the database.
    if (!tabelGrup(tabel)) return;
    QStringList entries;
    QList<qint64> chei;
    try {
        // The database is opened anew on each call.
        auto db = dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb")));
        if (!db->tableExists(tabel)) return;
        auto rs = db->openRecordset(tabel);
        const bool tipuri = tabel == QLatin1String("TTipuri");
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            // A table with fewer than two columns gives no entries. Column 1 is the shown text and
            // column 0 the key.
            if (rs->fieldCount() < 2) break;
            QString entry = rs->field(1).text();
            // Example: Denumire "X" with Poz_Lista 3 gives the entry "X#3".
            if (tipuri) entry += QStringLiteral("#") + rs->field(QStringLiteral("Poz_Lista")).text();
            entries << entry;
            chei << rs->field(0).value().toLongLong();
        }
    } catch (const dao::Error& e) {
        // After an error both the list and the keys stay as they were.
        windowkit::eroareBazaDate(e);
        return;
    }
    // Keys and entries are replaced together and in the same order, so list index i pairs with key
    // i.
    cheiIntrari() = chei;
    intrari->setList(entries);
    intrari->setListIndex(0);
}

std::optional<qint64> CheieIntrare() {
    cb::Tool* intrari = activeBar().tool(QStringLiteral("tIntrari"));
    if (!intrari) return std::nullopt;
    const int i = intrari->listIndex();
    // An entry of the list as it was filled, still the text shown.
    if (i < 0 || i >= cheiIntrari().size() || i >= intrari->listCount() || intrari->listItem(i) != intrari->text())
        return std::nullopt;
    return cheiIntrari()[i];
}

int16_t ColoanaGrup() {
    cb::Tool* tabele = activeBar().tool(QStringLiteral("tTabele"));
    const QString wanted = QStringLiteral("T") + (tabele ? tabele->text() : QString());
    // Searches from 1, one slot wider than the group list's 2 to 31, and returns the first match.
    for (int i = 1; i <= 31; ++i)
        if (Module1::TabeleCampuri[static_cast<size_t>(i)] == wanted) return static_cast<int16_t>(i);
    return 0;
}

void AfisareNrInregistrari(int count) {
    if (cb::Tool* t = Unealta(QStringLiteral("Selectie"), QStringLiteral("tNrInreg")))
        t->setCaption(QStringLiteral("Total inregistrari: ") + QString::number(count));
}

void AfisareRegistru(int index) {
    cb::Tool* t = activeBar().tool(QStringLiteral("101"));
    if (!t) return;
    // An index outside the list, such as -1, clears both the selection and the text.
    if (index >= 0 && index < t->listCount()) {
        t->setListIndex(index);
    } else {
        t->setListIndex(-1);
        t->setText(QString());
    }
}

QString Descriere() {
    cb::Tool* d = Unealta(QStringLiteral("Status"), QStringLiteral("Descriere"));
    return d ? d->caption() : QString();
}

}  // namespace Bara

namespace Module2 {

void AscundeBare() {
    // The three main bands are always hidden, and "Data" and "Grup" only when shown.
    for (const char* name : {"Tool", "Selectie", "Meniu"})
        if (cb::Band* b = Bara::Banda(QString::fromLatin1(name))) b->setVisible(false);
    for (const char* name : {"Data", "Grup"})
        if (cb::Band* b = Bara::Banda(QString::fromLatin1(name)); b && b->visible()) b->setVisible(false);
}

void AfiseazaBare() {
    for (const char* name : {"Tool", "Selectie", "Meniu"})
        if (cb::Band* b = Bara::Banda(QString::fromLatin1(name))) b->setVisible(true);
    // "Data" and "Grup" come back only while their filter flags are nonzero.
    if (cb::Band* b = Bara::Banda(QStringLiteral("Data")); b && FiltruDataActiv != 0) b->setVisible(true);
    if (cb::Band* b = Bara::Banda(QStringLiteral("Grup")); b && FiltruGrupActiv != 0) b->setVisible(true);
}

void AfiseazaBara(int16_t Index) {
    // Only 0 and 1 name a band; any other index gives an empty name and returns before the layout
    // is recalculated.
    const QString name = Index == 0 ? QStringLiteral("Bara") : Index == 1 ? QStringLiteral("tbSelectie") : QString();
    if (name.isEmpty()) return;
    if (cb::Band* b = Bara::Banda(name)) b->setVisible(true);
    activeBar().recalcLayout();
}

}  // namespace Module2
