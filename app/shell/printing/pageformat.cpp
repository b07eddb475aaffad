/*
 * Keeps the page formats in format.cfg as fixed-size ANSI records and edits them in a dialog.
 * CitireFormate loads every record into FormatePagina, or, for a file of the wrong size, copies it
 * aside and writes blank formats; SalvareFormate writes the whole array back. The dialog reads the
 * file when built, shows one format in its boxes and in the print state (AntetTiparire,
 * NoteSubsol, AsezarePagina), and saving writes every format and reloads the shown one.
 * PrintAnswers scripts answers to the dialog through PrintDialogs::script.
 */
#include "shell/printing/pageformat.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/printer/printer.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

namespace {
const QString kFile = QStringLiteral("format.cfg");
const QString kErrorTitle = QStringLiteral("Eroare operare...");
}  // namespace

// Each text is padded with spaces to kLungimeText and the layout is 0, the portrait page; Antet[0]
// and Subsol[0] stay empty and are never encoded.
FormatPagina FormatPagina::blank() {
    FormatPagina f;
    for (int i = 1; i <= 4; ++i) f.Antet[i] = QString(kLungimeText, QLatin1Char(' '));
    for (int i = 1; i <= 2; ++i) f.Subsol[i] = QString(kLungimeText, QLatin1Char(' '));
    f.Asezare = 0;
    return f;
}

// Cuts a text to kLungimeText and pads it with spaces to exactly that length; with 60, a
// 3-character text gets 57 trailing blanks.
QString TextFormat(const QString& text) { return text.left(kLungimeText).leftJustified(kLungimeText, QLatin1Char(' ')); }

// Four header lines, then two footer notes, each through Ansi::fixed at kLungimeText bytes, then
// one layout byte, a layout above 2 being stored as 0; with 60-byte texts the layout lands at
// offset 360, where DecodificareFormat reads it.
QByteArray CodificareFormat(const FormatPagina& format) {
    QByteArray out;
    out.reserve(kLungimeFormat);
    for (int i = 1; i <= 4; ++i) out += Ansi::fixed(format.Antet[i], kLungimeText);
    for (int i = 1; i <= 2; ++i) out += Ansi::fixed(format.Subsol[i], kLungimeText);
    out += static_cast<char>(format.Asezare <= 2 ? format.Asezare : 0);
    return out;
}

FormatPagina DecodificareFormat(const QByteArray& record) {
    // A short record is padded with zero bytes and a long one cut (the true argument truncates),
    // so each mid and the read at 360 stay inside it.
    const QByteArray r = record.leftJustified(kLungimeFormat, '\0', true);
    auto text = [&](int field) {
        QString t = Ansi::decode(r.mid(field * kLungimeText, kLungimeText));
        // Zero bytes, from this padding or from a tool, become spaces before TextFormat brings the
        // text to its fixed length.
        t.replace(QChar(0), QLatin1Char(' '));
        return TextFormat(t);
    };
    FormatPagina f;
    for (int i = 1; i <= 4; ++i) f.Antet[i] = text(i - 1);
    for (int i = 1; i <= 2; ++i) f.Subsol[i] = text(3 + i);
    // Read as unsigned so a high byte does not turn negative; any value above 2 falls back to
    // portrait (0).
    const auto layout = static_cast<uint8_t>(r.at(360));
    f.Asezare = layout <= 2 ? layout : 0;
    return f;
}

bool SalvareFormate() {
    QByteArray bytes;
    // Formats are written in array order into one buffer and the file is written in one call, so a
    // record's place in the file is its index in FormatePagina.
    for (const FormatPagina& f : FormatePagina) bytes += CodificareFormat(f);
    // A returned failure is shown with its message and the save reports false; each caller decides
    // what to do with its formats in memory.
    if (const auto e = FileWriter::write(ProgramFolder::file(kFile), bytes)) {
        MsgBox(QStringLiteral("Fisierul ") + kFile + QStringLiteral(" nu poate fi scris!") + vb::vbCrLf + e->message() +
                   QStringLiteral("."),
               vb::vbCritical, kErrorTitle);
        return false;
    }
    return true;
}

bool CitireFormate() {
    const QString path = ProgramFolder::file(kFile);
    const QFileInfo info(path);
    const bool exists = info.exists();
    // A missing file, or one whose size is not exactly kNumarFormate records, is handled alike:
    // every format becomes blank, then the blanks are written out.
    if (!exists || info.size() != kNumarFormate * kLungimeFormat) {
        FormatePagina.fill(FormatPagina::blank());
        if (exists) {
            // The formats of a damaged file are kept aside, not lost: a copy
            // first, and only once it is whole the blank formats replace it.
            QFile damaged(path);
            const QString aside = path + QStringLiteral(".bad");
            std::optional<FileWriter::Failure> e;
            // A path that exists but is no regular file, or cannot be opened, is reported through
            // a failure built here instead of a copy.
            if (!info.isFile() || !damaged.open(QIODevice::ReadOnly))
                e = FileWriter::Failure{75, QStringLiteral("fisierul deteriorat nu poate fi citit"), aside, false, {}};
            else
                e = FileWriter::write(aside, damaged.readAll());
            // When the copy aside fails, the damaged file is not overwritten; false is returned
            // with FormatePagina already blank.
            if (e) {
                MsgBox(QStringLiteral("Fisierul ") + kFile + QStringLiteral(" este deteriorat si nu poate fi inlocuit!") +
                           vb::vbCrLf + e->message() + QStringLiteral("."),
                       vb::vbCritical, kErrorTitle);
                return false;
            }
        }
        // Writing the blanks also creates a missing file; only a file that existed gets the
        // warning that it was kept as .bad.
        if (!SalvareFormate()) return false;
        if (exists)
            MsgBox(QStringLiteral("Fisierul ") + kFile + QStringLiteral(" era deteriorat si a fost pastrat ca ") + kFile +
                       QStringLiteral(".bad!") + vb::vbCrLf + QStringLiteral("Formatele de pagina au fost refacute goale."),
                   vb::vbExclamation, QStringLiteral("Atentie..."));
        return true;
    }
    QFile file(path);
    // A file of the right size that cannot be opened leaves blank formats in memory but is not
    // overwritten, unlike a damaged one.
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Fisierul ") + kFile + QStringLiteral(" nu poate fi citit!") + vb::vbCrLf +
                   QStringLiteral("Cereti responsabilului IT drept de citire la fisier si incercati din nou."),
               vb::vbCritical, kErrorTitle, file.errorString());
        FormatePagina.fill(FormatPagina::blank());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The byte count from readAll is checked as well, since it can differ from the size QFileInfo
    // reported; then blanks are used and nothing is written.
    if (bytes.size() != kNumarFormate * kLungimeFormat) {
        MsgBox(QStringLiteral("Fisierul ") + kFile + QStringLiteral(" nu poate fi citit!"), vb::vbCritical, kErrorTitle);
        FormatePagina.fill(FormatPagina::blank());
        return false;
    }
    for (int k = 0; k < kNumarFormate; ++k) FormatePagina[k] = DecodificareFormat(bytes.mid(k * kLungimeFormat, kLungimeFormat));
    return true;
}

// ---- The dialog ---------------------------------------------------------------

namespace {
// Illustrations of the three layouts: a portrait page, a landscape page, a
// landscape page with the table turned; the highlighted ones are filled.
QPixmap layoutPicture(int layout, bool highlighted) {
    // A 64x64 transparent pixmap: layout 0 draws a tall sheet, 1 and 2 a wide one, and only layout
    // 2 draws the table's lines vertically, to show it turned.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect sheet = layout == 0 ? QRect(18, 6, 28, 40) : QRect(6, 16, 52, 34);
    p.setPen(QPen(highlighted ? QColor(0, 0, 160) : Qt::darkGray, highlighted ? 2 : 1));
    p.setBrush(highlighted ? QColor(200, 220, 255) : QColor(Qt::white));
    p.drawRect(sheet);
    p.setPen(Qt::gray);
    // The table is inset in the sheet by 4 pixels at each side, 8 at the top and 6 at the bottom.
    const QRect table = sheet.adjusted(4, 8, -4, -6);
    if (layout == 2) {
        for (int x = table.left(); x <= table.right(); x += 6) p.drawLine(x, table.top(), x, table.bottom());
    } else {
        for (int y = table.top(); y <= table.bottom(); y += 4) p.drawLine(table.left(), y, table.right(), y);
    }
    return pm;
}
}  // namespace

FrmAntetDialog::FrmAntetDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Setare format pagina"));
    // With the fixed-size hint and the layout's fixed size constraint, the dialog cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setModal(true);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Text2 = new QLineEdit(this);
    Text2->setEnabled(false);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setMaxLength(10);
    Text2->setFixedWidth(90);
    Toolbar1->addWidget(Text2);
    Toolbar1->addSeparator();
    Salvare = Toolbar1->addAction(QStringLiteral("Salvare"));
    Salvare->setToolTip(QStringLiteral("Salvare format"));
    Iesire = Toolbar1->addAction(QStringLiteral("Iesire"));
    Iesire->setToolTip(QStringLiteral("Inchide fereastra"));

    auto* formats = new QGroupBox(QStringLiteral("Formate..."), this);
    List1 = new QListWidget(formats);
    List1->setToolTip(QStringLiteral("Dublu click pentru alegerea formatului"));
    List1->setFixedWidth(110);
    (new QVBoxLayout(formats))->addWidget(List1);

    auto* layouts = new QGroupBox(QStringLiteral("Asezare in pagina"), this);
    auto* layoutGrid = new QGridLayout(layouts);
    const QStringList captions = {QStringLiteral("Portret"), QStringLiteral("Landscape1"), QStringLiteral("Landscape 2")};
    for (int i = 0; i < 3; ++i) {
        for (int h = 0; h < 2; ++h) {
            // Picture1 holds the plain pictures at 0 to 2 and the highlighted ones at 3 to 5; the
            // two pictures of a layout share one grid cell and AlegereAsezare shows one of them.
            QLabel*& pic = Picture1[i + 3 * h];
            pic = new QLabel(layouts);
            pic->setPixmap(layoutPicture(i, h == 1));
            pic->setToolTip(QStringLiteral("Click pentru alegerea acestei asezari in pagina"));
            // The labels do not emit clicks themselves, so eventFilter catches their mouse
            // releases.
            pic->installEventFilter(this);
            layoutGrid->addWidget(pic, 0, i, Qt::AlignCenter);  // the highlighted one lies over the plain one
        }
        Option1[i] = new QRadioButton(captions[i], layouts);
        layoutGrid->addWidget(Option1[i], 1, i, Qt::AlignCenter);
        // i is captured by value, so each button keeps its own layout index.
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { AlegereAsezare(i); });
    }

    auto* lines = new QGridLayout;
    // The boxes and their labels in Courier New 8.25, as a printed line looks.
    QFont courier(resolvedFontFamily(QStringLiteral("Courier New")));
    courier.setPointSizeF(8.25);
    // Label k with box k; the footer notes are labels 6 and 5 with boxes 5 and 6.
    const std::array<int, 7> labelOfBox = {0, 1, 2, 3, 4, 6, 5};
    for (int k = 0; k < 7; ++k) {
        Text1[k] = new QLineEdit(this);
        Text1[k]->setMaxLength(kLungimeText);
        Text1[k]->setFont(courier);
        // Wide enough for 62 characters of the fixed font, so a full 60-character line fits
        // without scrolling.
        Text1[k]->setMinimumWidth(QFontMetrics(courier).horizontalAdvance(QString(62, QLatin1Char('X'))));
    }
    for (int k = 0; k < 5; ++k) Label1[k] = new QLabel(QStringLiteral("Rind antet ") + QString::number(k + 1), this);
    Label1[6] = new QLabel(QStringLiteral("Nota subsol 1"), this);
    Label1[5] = new QLabel(QStringLiteral("Nota subsol 2"), this);
    for (QLabel* label : Label1) label->setFont(courier);
    for (int k = 0; k < 7; ++k) {
        // Row k of the grid holds label labelOfBox[k] and box k, so row 5 reads "Nota subsol 1"
        // beside the box saved as Subsol[1].
        lines->addWidget(Label1[labelOfBox[k]], k, 0);
        lines->addWidget(Text1[k], k, 1);
    }
    // Box 0 shows NumeUnitate and is never saved into a format; saving reads boxes 1 to 6 only.
    Text1[0]->setReadOnly(true);
    Text1[0]->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(formats);
    top->addWidget(layouts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(Toolbar1);
    layout->addLayout(top);
    layout->addLayout(lines);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Salvare, &QAction::triggered, this, [this] { Toolbar1_ButtonClick(3); });
    connect(Iesire, &QAction::triggered, this, [this] { Toolbar1_ButtonClick(4); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { List1_DblClick(List1->row(item)); });

    // Opening: the formats read anew, the organisation's name shown, format 1 loaded.
    CitireFormate();
    // The result of CitireFormate is not checked: after a failed read the formats are blank and
    // the dialog still opens on format 1 with the name in box 0.
    Text1[0]->setText(NumeUnitate);
    IncarcareFormat(0);
}

// Strips trailing spaces only; "Antet" padded to 60 comes back as "Antet", and leading blanks
// stay.
QString FaraBlancuriFinale(const QString& text) {
    int n = static_cast<int>(text.size());
    while (n > 0 && text.at(n - 1) == u' ') --n;
    return text.left(n);
}

void FrmAntetDialog::AlegereAsezare(int i) {
    // An index outside 0 to 2 is taken as portrait, as the decoder does with a layout byte above
    // 2.
    if (i < 0 || i > 2) i = 0;
    asezare_ = i;
    Option1[i]->setChecked(true);
    for (int j = 0; j < 3; ++j) {
        // For the chosen layout the highlighted picture j + 3 is shown and the plain one hidden;
        // the others show their plain picture, so one picture of each pair is visible.
        Picture1[j + 3]->setVisible(j == i);
        Picture1[j]->setVisible(j != i);
    }
}

void FrmAntetDialog::IncarcareFormat(int k) {
    if (k < 0 || k >= kNumarFormate) return;
    // The list is rebuilt on every load, so it holds kNumarFormate rows before the current row is
    // set.
    List1->clear();
    for (int i = 0; i < kNumarFormate; ++i) List1->addItem(QStringLiteral("Format ") + QString::number(i + 1));
    List1->setCurrentRow(k);
    const FormatPagina& f = FormatePagina[k];
    // The boxes show the texts without the blanks that pad them to 60 (a box
    // full of blanks would take no typing); saving pads them again. The
    // print state keeps them as stored.
    for (int i = 1; i <= 4; ++i) {
        Text1[i]->setText(FaraBlancuriFinale(f.Antet[i]));
        AntetTiparire[i] = f.Antet[i];
    }
    for (int i = 1; i <= 2; ++i) {
        Text1[4 + i]->setText(FaraBlancuriFinale(f.Subsol[i]));
        NoteSubsol[i] = f.Subsol[i];
    }
    // AsezarePagina takes the stored byte, which the decoder has already limited to 0 to 2.
    AsezarePagina = f.Asezare;
    AlegereAsezare(f.Asezare);
    // Text2 copies the list row's caption: "Format 3" for k = 2.
    Text2->setText(List1->currentItem()->text());
}

void FrmAntetDialog::List1_DblClick(int k) { IncarcareFormat(k); }

void FrmAntetDialog::Toolbar1_ButtonClick(int button) {
    // Button 4 (Iesire) closes through accept without saving; 3 (Salvare) saves the current row;
    // any other number does nothing.
    if (button == 4) {
        accept();
        return;
    }
    if (button != 3) return;
    const int k = List1->currentRow();
    if (k < 0 || k >= kNumarFormate) return;
    FormatPagina& f = FormatePagina[k];
    // The copy lets a failed write undo the change in FormatePagina; the other formats are not
    // touched, so they need no copy.
    const FormatPagina inainte = f;
    f.Asezare = static_cast<uint8_t>(asezare_);
    for (int i = 1; i <= 4; ++i) f.Antet[i] = TextFormat(Text1[i]->text());
    for (int i = 1; i <= 2; ++i) f.Subsol[i] = TextFormat(Text1[4 + i]->text());
    if (!SalvareFormate()) {
        // Not saved: the format stays as the file holds it, the boxes as typed.
        f = inainte;
        return;
    }
    // Reloading shows the saved texts trimmed again and hands the saved format to the print state.
    IncarcareFormat(k);
}

bool FrmAntetDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // Any of the six pictures, plain or highlighted, picks layout j % 3, and the event is
        // consumed; picture 4, layout 1's highlighted one, picks layout 1.
        for (int j = 0; j < 6; ++j)
            if (watched == Picture1[j]) {
                AlegereAsezare(j % 3);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAntet::Show() {
    // The dialog lives on the stack for the whole modal run, with the active window as its parent.
    FrmAntetDialog dialog(QApplication::activeWindow());
    PrintDialogs::run(dialog);
}

namespace {
FrmAntetDialog* antet(QDialog& dialog) {
    // A dialog other than FrmAntetDialog is noted as unexpected and null is returned, so the
    // scripts below leave it untouched.
    auto* d = qobject_cast<FrmAntetDialog*>(&dialog);
    if (!d) PrintDialogs::noteUnexpected(dialog.windowTitle() + QStringLiteral(" (the answer was for frmAntet)"));
    return d;
}
}  // namespace

void PrintAnswers::keepFormat() {
    PrintDialogs::script([](QDialog& dialog) {
        // Closing through Iesire keeps the formats as loaded, as that button never saves.
        if (auto* d = antet(dialog)) d->Iesire->trigger();
    });
}

void PrintAnswers::loadFormat(int k) {
    PrintDialogs::script([k](QDialog& dialog) {
        if (auto* d = antet(dialog)) {
            // k counts from 1 here and from 0 in the dialog: loadFormat(2) loads FormatePagina[1],
            // whose texts and layout reach the print state before the dialog closes.
            d->List1_DblClick(k - 1);
            d->Iesire->trigger();
        }
    });
}
