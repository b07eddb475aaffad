/*
 * A modal search dialog finds an instrument in the register grid by serial and type list position.
 * The list positions come from ttipuri through pozitiiTipuri. "Cauta" scans the grid with
 * cautareAparat and selects the matching row through the RegisterLink. The globals CautareSelectie
 * and CautareEditare then decide whether the dialog closes and whether the open record editor
 * reloads. Afisare builds the dialog on the stack and runs FormLoad before exec, because the
 * constructor leaves the combo empty. "Iesire", Esc and a failed load all leave CautareAnulata at
 * -1.
 */
#include "shell/frmsearch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/dao/dao.h"
#include "platform/ui/msgbox.h"
#include "register/frmedit.h"
#include "register/registerlink.h"
#include "register/savedata.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

QStringList pozitiiTipuri() {
    // Rows are read in the recordset's order. An empty ttipuri gives an empty list, and a database
    // error propagates to the caller.
    auto db = editor::deschideBaza();
    // Sorted as text, as the positions are written ("1.5", "10", "12", "2.1.1").
    auto rs = db->openRecordset(QStringLiteral("select distinct poz_lista collate TARVEX as poz_lista from ttipuri "
                                                               "order by poz_lista collate TARVEX"));
    QStringList lista;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) lista << rs->field(0).text();
    return lista;
}

// The scan stops at the first hit, so when two rows share both texts the lower row wins. Row 0 is
// never compared.
int cautareAparat(const RegisterLink& reg, const QString& poz, const QString& serie) {
    for (int r = 1; r < reg.gridRows(); ++r)
        if (reg.gridText(r, 4) == poz && reg.gridText(r, 2) == serie) return r;
    return -1;
}

frmSearch::frmSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Cauta aparat..."));
    // No control box: the dialog closes through "Iesire".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(280, 111);  // 4200 by 1665 twips

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 6, 6);
    TB_ = new QToolBar(this);
    TB_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TB_->setAutoFillBackground(true);
    QPalette pt = TB_->palette();
    pt.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    pt.setColor(QPalette::ButtonText, Qt::black);
    TB_->setPalette(pt);
    QAction* cauta = TB_->addAction(QStringLiteral("Cauta"));
    cauta->setToolTip(QStringLiteral("Cauta aparat"));
    // Both actions go through ButtonClick with the same numbers that code calling ButtonClick
    // directly uses, so each way takes one path.
    connect(cauta, &QAction::triggered, this, [this] { ButtonClick(1); });
    QAction* iesire = TB_->addAction(QStringLiteral("Iesire"));
    iesire->setToolTip(QStringLiteral("Inchide fereastra"));
    connect(iesire, &QAction::triggered, this, [this] { ButtonClick(2); });
    principal->addWidget(TB_);

    auto* g = new QGridLayout;
    g->setContentsMargins(6, 0, 0, 0);
    QFont eticheta(QStringLiteral("Tahoma"), 9);
    QFont camp(QStringLiteral("Tahoma"));
    camp.setPointSizeF(8.25);
    auto* l1 = new QLabel(QStringLiteral("Serie aparat"), this);
    auto* l2 = new QLabel(QStringLiteral("Pozitie aparat in lista"), this);
    for (QLabel* l : {l1, l2}) {
        l->setFont(eticheta);
        QPalette pl = l->palette();
        pl.setColor(QPalette::WindowText, Qt::yellow);
        l->setPalette(pl);
    }
    txtSerie_ = new QLineEdit(this);
    txtSerie_->setObjectName(QStringLiteral("txtSerie"));
    txtSerie_->setFont(camp);
    cmbPozNTM_ = new QComboBox(this);
    cmbPozNTM_->setObjectName(QStringLiteral("cmbPozNTM"));
    cmbPozNTM_->setFont(camp);
    g->addWidget(l1, 0, 0);
    g->addWidget(txtSerie_, 0, 1);
    g->addWidget(l2, 1, 0);
    g->addWidget(cmbPozNTM_, 1, 1);
    principal->addLayout(g);
}

void frmSearch::Afisare(QWidget* parent) {
    // The register link's window callback is tested before it is called; without one, the dialog
    // has no parent.
    if (!parent) parent = registerLink().window ? registerLink().window() : nullptr;
    frmSearch dlg(parent);
    // Without the list positions nothing can be found: the error is shown and
    // the dialog does not open.
    if (!dlg.FormLoad()) return;
    // The dialog is centred after FormLoad succeeds. With the fixed 280 by 111 size,
    // rect().center() is (139, 55).
    if (auto* ecran = dlg.screen()) dlg.move(ecran->availableGeometry().center() - dlg.rect().center());
    dlg.exec();
}

bool frmSearch::FormLoad() {
    // This is reset on every load, so a -1 left by an earlier "Iesire" does not read as a cancel
    // of this search.
    CautareAnulata = 0;
    txtSerie_->setText(QStringLiteral("0"));
    cmbPozNTM_->clear();
    try {
        cmbPozNTM_->addItems(pozitiiTipuri());
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Lista tipurilor de aparate nu a putut fi citita:"), e);
        // Left without a pick, as "Iesire" leaves it.
        CautareAnulata = -1;
        return false;
    }
    // The first position is chosen when the list has any.
    cmbPozNTM_->setCurrentIndex(cmbPozNTM_->count() > 0 ? 0 : -1);
    return true;
}

void frmSearch::ButtonClick(int index) {
    // Indexes other than 1 and 2 do nothing.
    if (index == 1) {
        Cauta();
    } else if (index == 2) {
        CautareAnulata = -1;
        // This calls done() rather than reject(), because reject() is overridden to call
        // ButtonClick(2) and would recurse.
        QDialog::done(QDialog::Rejected);
    }
}

// Esc and the close request both come here, so they set CautareAnulata just as "Iesire" does.
void frmSearch::reject() { ButtonClick(2); }

void frmSearch::Cauta() {
    RegisterLink& reg = registerLink();
    // Both texts are compared as they stand, with no trimming.
    const int rand = cautareAparat(reg, cmbPozNTM_->currentText(), txtSerie_->text());
    // On a miss the dialog stays open for another try.
    if (rand < 0) {
        MsgBox(QStringLiteral("Nu exista nici un aparat cu aceasta serie!"), vb::vbCritical, QStringLiteral("Atentie..."));
        return;
    }
    if (reg.selectRow) reg.selectRow(rand);
    // If both flags are set, done() only ends the modal loop, so the editor below is still
    // reloaded after the dialog closes.
    if (CautareSelectie != 0) QDialog::done(QDialog::Accepted);
    if (CautareEditare != 0) {
        // Nothing is reloaded when no editor is current.
        if (frmEdit* editor = frmEdit::curent()) editor->Reincarcare();
    }
}
