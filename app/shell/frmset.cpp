/*
 * The options dialog keeps two same-size frames stacked in one area: the weekday boxes, plus the
 * hidden automatic-planning box, in Frame1[0], and two radio buttons in Frame1[1]. Tab1_Click
 * swaps which frame is visible and records it in index_. Form_Load copies Setari into the
 * controls, and "Salvare" copies them back and writes them through Module2::ScriereSetari. If the
 * write fails, the earlier Setari is restored. Afisare runs Form_Load before the dialog is shown.
 */
#include "shell/frmset.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/servicedialogs.h"
#include "shell/settingsfiles.h"
#include "shell/windowkit.h"

namespace {
// The order is Monday to Sunday: kZile[i] labels Check1[i], which stands for Setari.ZileLucru[i +
// 1].
const char* const kZile[7] = {"Adauga LUNI", "Adauga MARTI",   "Adauga MIERCURI", "Adauga JOI",
                              "Adauga VINERI", "Adauga SIMBATA", "Adauga DUMINICA"};
}  // namespace

frmSet::frmSet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmSet"));
    setWindowTitle(QStringLiteral("Optiuni program"));
    setModal(true);
    windowkit::fontFereastra(this);

    TB = new QToolBar(this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TB->setMovable(false);
    Salvare = TB->addAction(QStringLiteral("Salvare"));
    Salvare->setToolTip(QStringLiteral("Salvare optiuni"));
    Iesire = TB->addAction(QStringLiteral("Iesire"));
    Iesire->setToolTip(QStringLiteral("Inchide fereastra"));
    connect(Salvare, &QAction::triggered, this, [this] { TB_ButtonClick(1); });
    connect(Iesire, &QAction::triggered, this, [this] { TB_ButtonClick(2); });

    Tab1 = new QTabBar(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    // The single tab has no text until Form_Load names it.
    Tab1->addTab(QString());
    Tab1->setDrawBase(true);
    connect(Tab1, &QTabBar::tabBarClicked, this, [this](int) { Tab1_Click(); });

    auto* zona = new QWidget(this);
    zona->setObjectName(QStringLiteral("zonaCadre"));
    for (int f = 0; f < 2; ++f) {
        Frame1[static_cast<std::size_t>(f)] = new QFrame(zona);
        Frame1[static_cast<std::size_t>(f)]->setObjectName(QStringLiteral("Frame1_%1").arg(f));
        Frame1[static_cast<std::size_t>(f)]->setFrameShape(QFrame::StyledPanel);
    }
    auto* zile = new QVBoxLayout(Frame1[0]);
    for (int i = 0; i < 7; ++i) {
        Check1[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromLatin1(kZile[i]), Frame1[0]);
        zile->addWidget(Check1[static_cast<std::size_t>(i)]);
    }
    Check1[7] = new QCheckBox(QStringLiteral("Se face planificare automata la startul programului"), Frame1[0]);
    // Though hidden, this box is still filled from Setari and saved back.
    Check1[7]->setVisible(false);
    for (std::size_t i = 0; i < Check1.size(); ++i) Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));

    auto* optiuni = new QVBoxLayout(Frame1[1]);
    Option1[0] = new QRadioButton(QStringLiteral("Afiseaza numai aparatele functionale"), Frame1[1]);
    Option1[1] = new QRadioButton(QStringLiteral("Afiseaza numai aparatele defecte"), Frame1[1]);
    // This default only holds until Form_Load sets the choice from Setari.
    Option1[0]->setChecked(true);
    for (std::size_t i = 0; i < Option1.size(); ++i) {
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        optiuni->addWidget(Option1[i]);
    }

    // expandedTo takes the larger value in each dimension, so both frames get the size of the
    // larger one, at least 260 wide. Hints of 230x200 and 280x60 give 280x200, so either frame
    // fills the area when shown.
    const QSize cadru = Frame1[0]->sizeHint().expandedTo(QSize(260, 0)).expandedTo(Frame1[1]->sizeHint());
    // Both frames sit at (0,0) in the area, one over the other.
    for (QFrame* f : Frame1) f->setGeometry(QRect(QPoint(0, 0), cadru));
    zona->setFixedSize(cadru);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(6);
    layout->addWidget(TB);
    auto* corp = new QVBoxLayout;
    corp->setContentsMargins(10, 0, 10, 0);
    corp->setSpacing(0);
    corp->addWidget(Tab1);
    corp->addWidget(zona);
    layout->addLayout(corp);
    adjustSize();
    // The size is fixed to what the layout asked for.
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void frmSet::Form_Load() {
    index_ = 0;
    Tab1->setTabText(0, QStringLiteral("Planificator"));
    Frame1[0]->setVisible(true);
    Frame1[1]->setVisible(false);
    // This keeps Frame1[1] exactly under Frame1[0], so swapping them does not shift the contents.
    Frame1[1]->move(Frame1[0]->pos());
    // Only ZileLucru[1] to [7] are read, and any nonzero value shows as checked.
    for (int i = 1; i <= 7; ++i)
        Check1[static_cast<std::size_t>(i - 1)]->setChecked(Setari.ZileLucru[static_cast<std::size_t>(i)] != 0);
    Check1[7]->setChecked(Setari.PlanificareAutomata != 0);
    // -1 selects "functional only"; any other value selects the second button.
    Option1[Setari.AfisareFunctionale == -1 ? 0 : 1]->setChecked(true);
}

void frmSet::Tab1_Click() {
    const int k = Tab1->currentIndex() + 1;
    // k counts from 1. Clicking the frame already shown, or an index with no frame, changes
    // nothing.
    if (k == index_ + 1 || k < 1 || k > static_cast<int>(Frame1.size())) return;
    // The new frame is shown before the old one is hidden.
    Frame1[static_cast<std::size_t>(k - 1)]->setVisible(true);
    Frame1[static_cast<std::size_t>(index_)]->setVisible(false);
    index_ = k - 1;
}

void frmSet::TB_ButtonClick(int button) {
    // "Iesire" leaves Setari untouched.
    if (button == 2) {
        close();
        return;
    }
    if (button != 1) return;
    // This copy is what Setari goes back to if the file cannot be written.
    const SetariRecord inainte = Setari;
    for (int i = 1; i <= 7; ++i)
        Setari.ZileLucru[static_cast<std::size_t>(i)] = Check1[static_cast<std::size_t>(i - 1)]->isChecked() ? -1 : 0;
    Setari.PlanificareAutomata = Check1[7]->isChecked() ? -1 : 0;
    Setari.AfisareFunctionale = Option1[0]->isChecked() ? -1 : 0;
    // OrderBy is reset before the write, so even a failed save leaves it reset.
    OrderBy = QStringLiteral(" order by [");
    if (const auto e = Module2::ScriereSetari()) {
        // Nothing was saved: the options in memory stay as the file has them.
        Setari = inainte;
        MsgBox(QStringLiteral("Setarile nu au fost salvate!") + vb::vbCrLf + e->message() + QStringLiteral("."),
               vb::vbCritical, QStringLiteral("Eroare operare..."));
        return;
    }
    // After a successful save the dialog stays open.
    MsgBox(QStringLiteral("Setarile au fost salvate!"), vb::vbExclamation, QStringLiteral("Tarvex"));
}

void frmSet::Afisare(QWidget* parent) {
    frmSet f(parent);
    // Form_Load runs first, so the boxes show the current Setari when the dialog appears.
    f.Form_Load();
    ServiceDialogs::run(f);
}
