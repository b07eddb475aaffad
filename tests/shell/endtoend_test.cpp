// A laboratory's day through the main window's frame, in the order the
// program really goes: the register is shown while start-up still runs,
// before the frame itself is on the screen, and documents open over it and
// close again.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QLabel>

#include "fixtures.h"
#include "shell/childwindow.h"
#include "shell/frmmain.h"

namespace {

class Frame : public ProgramFolderTest {};

// A child window with a caption and some content, as the register and the
// documents are.
struct Copil {
    QWidget w;
    QMdiSubWindow* loc = nullptr;
    explicit Copil(const QString& titlu) {
        w.setWindowTitle(titlu);
        auto* l = new QVBoxLayout(&w);
        l->addWidget(new QLabel(titlu));
    }
};

void detach(QMdiArea* area, std::initializer_list<Copil*> copii) {
    for (Copil* c : copii)
        if (c->loc) area->removeSubWindow(&c->w);
}

// How a document closes: hidden through its own toolbar, or closed but kept.
enum class Inchidere { Ascunsa, Inchisa };

class RegisterBehindDocuments : public Frame, public ::testing::WithParamInterface<Inchidere> {};

TEST_P(RegisterBehindDocuments, TheRegisterShownDuringStartUpFillsTheFrameAgainAfterEachDocument) {
    frmMain w;
    QMdiArea* area = w.mdiArea();
    Copil registru(QStringLiteral("Registrul 'Aparate'"));
    Copil buletin(QStringLiteral("Buletin Verificare"));
    Copil fisa(QStringLiteral("Fisa aparat"));
    // Start-up shows the register while the frame is not on the screen yet.
    AfisareFereastraCopil(&registru.w, area, registru.loc);
    w.resize(1200, 800);
    w.show();
    QCoreApplication::processEvents();
    const QSize plin = area->viewport()->size();
    ASSERT_GT(plin.width(), 600);
    EXPECT_EQ(registru.loc->size(), plin);

    for (Copil* doc : {&buletin, &fisa, &buletin}) {
        AfisareFereastraCopil(&doc->w, area, doc->loc);
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->loc->size(), plin);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - [") + doc->w.windowTitle() + QLatin1Char(']'));
        if (GetParam() == Inchidere::Ascunsa) doc->loc->hide();
        else doc->loc->close();
        QCoreApplication::processEvents();
        // The register comes back filling the frame, in front, named in the caption.
        EXPECT_TRUE(registru.loc->isVisible());
        EXPECT_EQ(registru.loc->size(), plin);
        EXPECT_EQ(area->activeSubWindow(), registru.loc);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - [Registrul 'Aparate']"));
    }
    detach(area, {&registru, &buletin, &fisa});
}

INSTANTIATE_TEST_SUITE_P(Frame, RegisterBehindDocuments, ::testing::Values(Inchidere::Ascunsa, Inchidere::Inchisa));

TEST_F(Frame, TwoDocumentsOverTheRegisterCloseBackToTheOneBelowThemInTurn) {
    frmMain w;
    QMdiArea* area = w.mdiArea();
    Copil registru(QStringLiteral("Registrul 'Aparate'"));
    Copil plan(QStringLiteral("Lista perioade"));
    Copil buletin(QStringLiteral("Buletin Verificare"));
    AfisareFereastraCopil(&registru.w, area, registru.loc);
    w.resize(1200, 800);
    w.show();
    QCoreApplication::processEvents();
    const QSize plin = area->viewport()->size();
    AfisareFereastraCopil(&plan.w, area, plan.loc);
    AfisareFereastraCopil(&buletin.w, area, buletin.loc);
    QCoreApplication::processEvents();
    buletin.loc->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), plan.loc);
    EXPECT_EQ(plan.loc->size(), plin);
    plan.loc->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), registru.loc);
    EXPECT_EQ(registru.loc->size(), plin);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - [Registrul 'Aparate']"));
    // With the last window gone the frame carries the program's title alone.
    registru.loc->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex"));
    detach(area, {&registru, &plan, &buletin});
}

}  // namespace

namespace {

TEST_F(Frame, TheCaptionNeverNamesAWindowThatWasClosed) {
    frmMain w;
    QMdiArea* area = w.mdiArea();
    Copil registru(QStringLiteral("Registrul 'Aparate'"));
    Copil prognoza(QStringLiteral("Analiza financiara"));
    AfisareFereastraCopil(&registru.w, area, registru.loc);
    w.resize(1200, 800);
    w.show();
    AfisareFereastraCopil(&prognoza.w, area, prognoza.loc);
    prognoza.loc->close();
    QCoreApplication::processEvents();
    // The frame hands the focus to the closed window (as it does while a
    // dialog takes the screen): the caption does not follow it.
    area->setActiveSubWindow(prognoza.loc);
    EXPECT_NE(w.windowTitle(), QStringLiteral("Tarvex - [Analiza financiara]"));
    registru.loc->hide();
    QCoreApplication::processEvents();
    area->setActiveSubWindow(prognoza.loc);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex"));
    detach(area, {&registru, &prognoza});
}

}  // namespace

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>

#include "shell/startup.h"

namespace {

// The file dialogs of backup, restore, export and the PDF printer, and the
// edit menu of every text box, are drawn by Qt: none of their texts is English.
TEST_F(Frame, QtsOwnDialogsAndMenusSpeakRomanian) {
    InstalareTraducereQt();
    InstalareTraducereQt();  // a second call changes nothing
    QFileDialog salvare(nullptr, QStringLiteral("Export in fisier..."));
    salvare.setOption(QFileDialog::DontUseNativeDialog);
    salvare.setAcceptMode(QFileDialog::AcceptSave);
    struct Caz {
        QFileDialog::DialogLabel eticheta;
        const char* text;
    };
    const Caz cazuri[] = {
        {QFileDialog::LookIn, "Cauta in:"},
        {QFileDialog::FileName, "&Nume fisier:"},
        {QFileDialog::FileType, "Fisiere de tipul:"},
        {QFileDialog::Accept, "&Salveaza"},
        {QFileDialog::Reject, "Renunta"},
    };
    for (const Caz& c : cazuri) EXPECT_EQ(salvare.labelText(c.eticheta).toStdString(), c.text);
    QFileDialog deschidere(nullptr, QStringLiteral("Restaurare baza de date din fisier..."));
    deschidere.setOption(QFileDialog::DontUseNativeDialog);
    deschidere.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_EQ(deschidere.labelText(QFileDialog::Accept).toStdString(), "&Deschide");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                  .arg(QStringLiteral("copie.md_"))
                  .toStdString(),
              "copie.md_ exista deja.\nDoriti sa il inlocuiti?");

    QLineEdit text;
    std::unique_ptr<QMenu> meniu(text.createStandardContextMenu());
    QStringList actiuni;
    for (QAction* a : meniu->actions())
        if (!a->isSeparator()) actiuni << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(actiuni.join(QLatin1Char('|')).toStdString(),
              "&Anulare|&Refacere|&Taiere|&Copiere|&Lipire|Stergere|Selecteaza tot");
    // Texts of the program's own windows are never touched.
    EXPECT_EQ(QCoreApplication::translate("frmBVM", "Save").toStdString(), "Save");
}

}  // namespace
