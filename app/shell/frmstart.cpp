/*
 * The start summary dialog shows one row for each entry in Sumar::OrdineRanduri, a title and a
 * count, plus a "Continuare" button that accepts. Form_Load counts the records in tarv7.mdb for
 * today's date with Sumar::Numarare and keeps any error. Afisare shows that error instead of the
 * dialog, with the start-up message or the ordinary database message depending on `pornire`. It
 * returns false in that case.
 */
#include "shell/frmstart.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/servicedialogs.h"
#include "shell/startsummary.h"
#include "shell/startup.h"
#include "shell/windowkit.h"

namespace {
const QColor kAlbastru(0, 0, 128);
const QColor kVerde(0, 255, 0);

// Centred on the screen (or on the window it belongs to).
void centrare(QWidget& w) {
    // The parent's screen is used when there is a parent, and the primary screen otherwise. With
    // no screen the dialog is not moved. On a 1920x1040 area a 300x200 dialog goes to (959 - 150,
    // 519 - 100) = (809, 419).
    const QScreen* screen = w.parentWidget() ? w.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect zona = screen->availableGeometry();
    w.move(zona.center() - QPoint(w.width() / 2, w.height() / 2));
}
}  // namespace

frmStart::frmStart(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(vb::AppTitle);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kAlbastru);
    pal.setColor(QPalette::WindowText, kVerde);
    pal.setColor(QPalette::Button, kAlbastru);
    pal.setColor(QPalette::ButtonText, kVerde);
    setPalette(pal);

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(9.75);
    QFont bold = font;
    bold.setBold(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int rand = 0;
    // Rows appear in OrdineRanduri's order, but each label is stored at its own index i, so
    // Label1[i] always shows count i whatever the order on screen.
    for (const int i : Sumar::OrdineRanduri) {
        const auto k = static_cast<std::size_t>(i);
        Label2[k] = new QLabel(Sumar::Titlu(i), this);
        Label2[k]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        // The count shows "0" until Form_Load fills it.
        Label1[k] = new QLabel(QStringLiteral("0"), this);
        Label1[k]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label1[k]->setMinimumWidth(70);
        for (QLabel* l : {Label2[k], Label1[k]}) l->setFont(bold);
        grid->addWidget(Label2[k], rand, 0);
        grid->addWidget(Label1[k], rand, 1);
        ++rand;
    }

    Command1 = new QPushButton(QStringLiteral("&Continuare"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(font);
    Command1->setDefault(true);
    Command1->setStyleSheet(QStringLiteral("QPushButton { background: rgb(0,0,128); color: rgb(0,255,0);"
                                           " border: 1px solid rgb(0,255,0); padding: 5px 24px; }"
                                           "QPushButton:focus { border: 2px solid rgb(0,255,0); }"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 14);
    layout->setSpacing(18);
    layout->addLayout(grid);
    layout->addWidget(Command1);
    adjustSize();
    // The size is fixed once the layout has computed it.
    setFixedSize(sizeHint());
    centrare(*this);
}

bool frmStart::Form_Load() {
    const Sumar::Rezultat r = Sumar::Numarare(ProgramFolder::file(QStringLiteral("tarv7.mdb")), Clock::today());
    // The counts are written before the error is checked, so they are filled even when counting
    // failed.
    for (std::size_t i = 0; i < Label1.size(); ++i) Label1[i]->setText(QString::number(r.numar[i]));
    eroare_ = r.eroare;
    // The error is kept for Afisare, which reads it through eroare().
    return !eroare_;
}

void frmStart::Command1_Click() { accept(); }

bool frmStart::Afisare(QWidget* parent, bool pornire) {
    frmStart f(parent);
    if (!f.Form_Load()) {
        const QString baza = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
        // At start-up the start-up message is used; otherwise the ordinary database error is
        // shown.
        if (pornire)
            EroareBazaDatePornire(baza, *f.eroare());
        else
            windowkit::eroareBazaDate(NuSePoateDeschide(baza), *f.eroare());
        return false;
    }
    // The dialog is shown only after the counts were read without error.
    ServiceDialogs::run(f);
    return true;
}
