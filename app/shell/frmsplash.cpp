/*
 * A fixed 540 by 300 frameless modal splash is drawn on a framed blue panel. Its labels are made
 * by eticheta, and its two pictures are painted in code. Form_Load sets the texts, places the
 * small picture after the name once the name's width is known, and starts the timer. Every way of
 * closing (the timer, a key, a mouse release on the panel or on the warning label) ends in Unload.
 * Afisare builds the dialog, loads it, then runs it through ServiceDialogs.
 */
#include "shell/frmsplash.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <cmath>

#include "platform/ui/msgbox.h"
#include "shell/servicedialogs.h"

#ifndef TARVEX_VERSION_MAJOR
// These defaults apply only when the build does not define the numbers. With all three they make
// Versiune return "3.0.0".
#define TARVEX_VERSION_MAJOR 3
#endif
#ifndef TARVEX_VERSION_MINOR
#define TARVEX_VERSION_MINOR 0
#endif
#ifndef TARVEX_VERSION_REVISION
#define TARVEX_VERSION_REVISION 0
#endif

namespace {
const QColor kAlbastru(0, 0, 128);
const QColor kVerde(0, 255, 0);
const QColor kArgintiu(192, 192, 192);
const QColor kGalben(255, 255, 0);
constexpr int kLatime = 540;
constexpr int kInaltime = 300;

// This makes a Tahoma label of the given point size and weight, with its text colour set through
// WindowText and the translucent-background attribute set, then returns it unplaced.
QLabel* eticheta(QWidget* parent, const QString& name, const QColor& color, double size, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(size);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

// The small picture beside the name: a measuring gauge.
QPixmap micaImagine() {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kVerde, 2));
    // Angles are in sixteenths of a degree, so this is the upper half of a circle of radius 16
    // centred at (20, 24).
    p.drawArc(QRectF(4, 8, 32, 32), 0, 180 * 16);
    // Seven ticks at 30 degree steps run from the right end of the arc to the left, each from
    // radius 13 to 16. The sine is negated because y grows downward.
    for (int k = 0; k <= 6; ++k) {
        const double a = M_PI * k / 6.0;
        const QPointF c(20, 24);
        p.drawLine(c + QPointF(std::cos(a) * 13, -std::sin(a) * 13), c + QPointF(std::cos(a) * 16, -std::sin(a) * 16));
    }
    p.setPen(QPen(kGalben, 2));
    // The needle runs from the arc's centre up to the right.
    p.drawLine(QPointF(20, 24), QPointF(30, 13));
    return pm;
}

// The logo: a calliper over a scale.
QPixmap logo() {
    QPixmap pm(150, 110);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kArgintiu, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 20, 138, 18));
    // There are 27 ticks 5 pixels apart, from x = 10 to 140. Where k % 5 is 0 (x = 10, 35, ...,
    // 135) the tick reaches y = 30 instead of 34.
    for (int k = 0; k <= 26; ++k) {
        const double x = 10 + k * 5;
        p.drawLine(QPointF(x, 38), QPointF(x, k % 5 == 0 ? 30 : 34));
    }
    p.setPen(QPen(kVerde, 2));
    // The fixed jaw at the beam's left end, the sliding one on the beam.
    QPainterPath falca;
    falca.moveTo(8, 20);
    falca.lineTo(8, 96);
    falca.lineTo(22, 74);
    falca.lineTo(22, 38);
    p.drawPath(falca);
    // This is the slider's box around the beam, with its jaw drawn below it.
    p.drawRect(QRectF(66, 14, 30, 30));
    QPainterPath cursor;
    cursor.moveTo(66, 44);
    cursor.lineTo(66, 96);
    cursor.lineTo(80, 74);
    cursor.lineTo(80, 44);
    p.drawPath(cursor);
    return pm;
}
}  // namespace

frmSplash::frmSplash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(vb::AppTitle);
    setModal(true);
    setFixedSize(kLatime, kInaltime);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(0, 0, kLatime, kInaltime);
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setLineWidth(2);
    Frame1->setAutoFillBackground(true);
    QPalette pal = Frame1->palette();
    pal.setColor(QPalette::Window, kAlbastru);
    pal.setColor(QPalette::WindowText, kArgintiu);
    Frame1->setPalette(pal);
    // Mouse releases on the panel reach eventFilter, which closes the splash.
    Frame1->installEventFilter(this);

    // The silver name first, so that the green one lies over it.
    lblProductName[1] = eticheta(Frame1, QStringLiteral("lblProductName_1"), kArgintiu, 27.75, true);
    lblProductName[0] = eticheta(Frame1, QStringLiteral("lblProductName_0"), kVerde, 27.75, true);
    // Only the green label is placed here; Form_Load puts the silver one relative to it.
    lblProductName[0]->move(28, 26);

    Picture1 = new QLabel(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(micaImagine());
    // Only the size is set here; Form_Load moves it once the name's width is known.
    Picture1->resize(40, 40);

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logo());
    Image1->setGeometry(28, 110, 150, 110);

    lblVersion = eticheta(Frame1, QStringLiteral("lblVersion"), kVerde, 9.75, true);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setGeometry(kLatime - 300, 140, 272, 24);

    lblPlatform = eticheta(Frame1, QStringLiteral("lblPlatform"), kVerde, 9.75, false);
    lblPlatform->setText(QStringLiteral("Pentru  platforme Win32/WinNT"));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPlatform->setGeometry(kLatime - 300, 168, 272, 24);

    lblWarning = eticheta(Frame1, QStringLiteral("lblWarning"), kGalben, 8.25, false);
    QFont sub = lblWarning->font();
    sub.setUnderline(true);
    lblWarning->setFont(sub);
    lblWarning->setText(QStringLiteral("inchide fereastra..."));
    lblWarning->setCursor(Qt::PointingHandCursor);
    lblWarning->adjustSize();
    // After adjustSize the width is known, so the link sits 20 pixels from the right edge and 16
    // from the bottom.
    lblWarning->move(kLatime - 20 - lblWarning->width(), kInaltime - 16 - lblWarning->height());
    lblWarning->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer repeats every 5000 ms, but its first timeout calls Unload, which stops it.
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - QPoint(kLatime / 2, kInaltime / 2));
}

// Stopping here keeps a pending timeout from calling Unload on a dialog being destroyed.
frmSplash::~frmSplash() { Timer1->stop(); }

QString frmSplash::Versiune() {
    return QStringLiteral("%1.%2.%3").arg(TARVEX_VERSION_MAJOR).arg(TARVEX_VERSION_MINOR).arg(TARVEX_VERSION_REVISION);
}

void frmSplash::Form_Load() {
    lblVersion->setText(QStringLiteral("Versiune ") + Versiune());
    for (QLabel* l : lblProductName) {
        l->setText(vb::AppTitle);
        // The labels are sized to the title here so that Picture1 can be placed after the name's
        // width.
        l->adjustSize();
    }
    lblProductName[1]->move(lblProductName[0]->x() + 2, lblProductName[0]->y() + 2);  // 30 twips
    // The picture sits right after the green name, with their tops aligned.
    Picture1->move(lblProductName[0]->x() + lblProductName[0]->width(), lblProductName[0]->y());
    Timer1->start();
}

void frmSplash::Unload() {
    Timer1->stop();
    // done() runs only while the window is visible, so a call before it is shown, or after it has
    // closed, only stops the timer.
    if (isVisible()) done(QDialog::Accepted);
}

void frmSplash::Timer1_Timer() { Unload(); }
void frmSplash::Frame1_Click() { Unload(); }
void frmSplash::lblWarning_Click() { Unload(); }

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Every key is accepted and closes the splash, so none reaches the dialog's own key handling.
    event->accept();
    Unload();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    // Release, not press, closes the splash, and the event is consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblWarning) {
            lblWarning_Click();
            return true;
        }
        if (watched == Frame1) {
            Frame1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSplash::closeEvent(QCloseEvent* event) {
    // A close that bypasses Unload still stops the timer.
    Timer1->stop();
    QDialog::closeEvent(event);
}

void frmSplash::Afisare(QWidget* parent) {
    frmSplash f(parent);
    f.Form_Load();
    ServiceDialogs::run(f);
}
