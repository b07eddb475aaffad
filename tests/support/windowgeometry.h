#pragma once
// Whether a user sees every box of a window and reads its text: each box,
// caption, list and grid lies whole inside what the screen shows of the
// window (no scrolling), and shows the whole of its text, or scrolls to it.
// Measured the way Qt lays the widgets out and draws them.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace vedere {

// The part of `w` (in its own coordinates) that its parents let the screen
// show: each parent up to the top-level window clips it.
inline QRect parteVizibila(const QWidget* w) {
    QRect r = w->rect();
    QPoint offset;  // of w in the current ancestor
    for (const QWidget* c = w; c && !c->isWindow(); c = c->parentWidget()) {
        offset += c->pos();
        const QWidget* p = c->parentWidget();
        if (!p) break;
        r &= p->rect().translated(-offset);
    }
    return r;
}

// The name a message gives the widget: its object name, else its text.
inline QString nume(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    if (auto* l = qobject_cast<const QLabel*>(w)) return QStringLiteral("'%1'").arg(l->text().left(40));
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return QStringLiteral("'%1'").arg(b->text());
    return QString::fromLatin1(w->metaObject()->className());
}

// A single line of text fits the room `latime`.
inline bool incape(const QFontMetrics& fm, const QString& text, int latime) {
    return fm.horizontalAdvance(text) <= latime;
}

// The room a line box gives its text, as QLineEdit lays it out.
inline int locText(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;  // QLineEdit's own margin each side
}

// The room a list box gives the text of its choice.
inline int locText(const QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = c->rect();
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 4;
}

// Whether a scroll area shows all of its contents, or shows the scroll bar
// that reaches the rest.
inline bool ajungeLaTot(const QAbstractScrollArea* a) {
    const QScrollBar* v = a->verticalScrollBar();
    const QScrollBar* h = a->horizontalScrollBar();
    const bool totV = v->maximum() == 0 || v->isVisible();
    const bool totH = h->maximum() == 0 || h->isVisible();
    return totV && totH;
}

struct Optiuni {
    // How near the window's visible right edge a line box must reach when
    // its text is wider than it (it is then as wide as its place allows).
    int margineDreapta = 40;
    // How much empty room may stay under the window's lowest box while one of
    // its grids hides rows.
    int margineJos = 40;
};

// Every reason why a box of `fereastra` cannot be seen whole or read whole;
// none when the user sees and reads all of them. A box counts while it is
// visible; boxes the window lays over grid cells are checked like any other.
inline QStringList probleme(const QWidget* fereastra, const Optiuni& o = {}) {
    QStringList out;
    const QRect vizibilFereastra = parteVizibila(fereastra);
    const int dreaptaVizibila = fereastra->mapTo(fereastra->window(), vizibilFereastra.topRight()).x();
    int josMaxim = 0;  // the foot of the lowest box, in the window
    std::vector<const QTableView*> grile;
    for (const QWidget* w : fereastra->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        const bool caseta = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
                            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
                            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QTableView*>(w) ||
                            qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w);
        if (!caseta) continue;
        // The parts of a compound control are the control's own.
        const QWidget* p = w->parentWidget();
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) continue;
        if (qobject_cast<const QToolBar*>(p)) continue;  // the toolbar's buttons and its extension
        if (qobject_cast<const QTableView*>(p)) continue;  // the grid's corner button
        bool parteaUneiBare = false;  // scroll bars and grid headers
        for (const QWidget* a = p; a && a != fereastra; a = a->parentWidget())
            if (qobject_cast<const QScrollBar*>(a) || qobject_cast<const QHeaderView*>(a)) parteaUneiBare = true;
        if (parteaUneiBare) continue;
        if (auto* l = qobject_cast<const QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull()) continue;

        const QString n = nume(w);
        josMaxim = std::max(josMaxim, w->mapTo(fereastra, QPoint(0, w->height())).y());
        if (auto* g = qobject_cast<const QTableView*>(w)) grile.push_back(g);
        const QRect vizibil = parteVizibila(w);
        if (vizibil != w->rect()) {
            const QRect g(w->mapTo(fereastra, QPoint()), w->size());
            out << QStringLiteral("%1 at %2,%3 %4x%5 lies out of sight (%6x%7 of it shows)")
                       .arg(n).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                       .arg(vizibil.width()).arg(vizibil.height());
            continue;
        }
        const auto prea = [&](const QString& text, int latime, int nevoie) {
            out << QStringLiteral("%1 is %2 px wide for its text of %3 px ('%4')").arg(n).arg(latime).arg(nevoie)
                       .arg(text.left(30));
        };
        // A box is as wide as its place allows when it reaches the window's
        // visible right edge, or when the window lays it over a grid's cell.
        const int dreapta = w->mapTo(w->window(), QPoint(w->width(), 0)).x();
        bool peGrila = false;
        for (const QTableView* g : p->findChildren<QTableView*>(Qt::FindDirectChildrenOnly))
            if (g->isVisible() && g->geometry().contains(w->geometry())) peGrila = true;
        const bool catPermiteLocul = peGrila || dreapta >= dreaptaVizibila - o.margineDreapta;
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            const int loc = locText(e);
            const int nevoie = e->fontMetrics().horizontalAdvance(e->displayText());
            // A box as wide as its place allows scrolls to the rest, shown from its start.
            if (nevoie > loc && !(catPermiteLocul && e->cursorPosition() == 0))
                prea(e->text(), loc, nevoie);
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            if (c->isEditable()) {
                const QLineEdit* e = c->lineEdit();
                const int nevoie = e->fontMetrics().horizontalAdvance(e->text());
                if (nevoie > locText(e) && !(catPermiteLocul && e->cursorPosition() == 0))
                    prea(e->text(), locText(e), nevoie);
            } else if (!peGrila && !incape(c->fontMetrics(), c->currentText(), locText(c))) {
                // (A list laid over a grid's cell has the cell's width; its list shows the whole text.)
                prea(c->currentText(), locText(c), c->fontMetrics().horizontalAdvance(c->currentText()));
            }
        } else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
            const QLineEdit* e = s->findChild<QLineEdit*>();
            if (e && !incape(e->fontMetrics(), e->text(), locText(e)))
                prea(e->text(), locText(e), e->fontMetrics().horizontalAdvance(e->text()));
        } else if (auto* a = qobject_cast<const QAbstractScrollArea*>(w)) {
            if (!ajungeLaTot(a)) out << QStringLiteral("%1 hides part of its contents and has no scroll bar to it").arg(n);
        } else if (auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->wordWrap() ? l->heightForWidth(l->width()) > l->height() : l->sizeHint().width() > l->width())
                out << QStringLiteral("%1 is cut: %2x%3 for %4x%5").arg(n).arg(l->width()).arg(l->height())
                           .arg(l->sizeHint().width()).arg(l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height());
        } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            if (b->sizeHint().width() > b->width() || b->sizeHint().height() > b->height() + 2)
                out << QStringLiteral("%1 is cut: %2x%3 for %4x%5").arg(n).arg(b->width()).arg(b->height())
                           .arg(b->sizeHint().width()).arg(b->sizeHint().height());
        }
    }
    // A grid that hides rows or columns takes the room the window has: no
    // empty band under the lowest box, and it reaches the right edge.
    for (const QTableView* g : grile) {
        const QString n = nume(g);
        if (g->verticalScrollBar()->maximum() > 0 && vizibilFereastra.bottom() - josMaxim > o.margineJos)
            out << QStringLiteral("%1 hides rows while %2 px stay empty under the window's lowest box")
                       .arg(n).arg(vizibilFereastra.bottom() - josMaxim);
        const int dreapta = g->mapTo(g->window(), QPoint(g->width(), 0)).x();
        if (g->horizontalScrollBar()->maximum() > 0 && dreapta < dreaptaVizibila - o.margineDreapta)
            out << QStringLiteral("%1 hides columns while %2 px stay empty at its right")
                       .arg(n).arg(dreaptaVizibila - dreapta);
    }
    return out;
}

// The columns of `g` all lie inside its visible width: none needs scrolling to.
inline QString coloaneInVedere(const QTableView* g) {
    const int total = g->horizontalHeader()->length();
    const int loc = g->viewport()->width();
    if (total <= loc) return QString();
    return QStringLiteral("%1 needs %2 px for its columns in %3 px").arg(nume(g)).arg(total).arg(loc);
}

// Every cell of `g` shows its whole text in the place the grid gives it:
// on one line within its column, or, in a grid that wraps its texts, on
// the lines its row's height holds. The first cell that does not, or empty.
inline QString celuleIntregi(const QTableView* g) {
    const QAbstractItemModel* m = g->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            if (g->isColumnHidden(c) || g->columnWidth(c) == 0) continue;
            const QModelIndex i = m->index(r, c);
            QStyleOptionViewItem opt;
            opt.initFrom(g);
            opt.font = g->font();
            opt.fontMetrics = QFontMetrics(g->font());
            opt.rect = QRect(0, 0, g->columnWidth(c), g->rowHeight(r));
            if (g->wordWrap()) opt.features |= QStyleOptionViewItem::WrapText;
            const QSize nevoie = g->itemDelegate()->sizeHint(opt, i);
            const bool incape = g->wordWrap() ? nevoie.height() <= g->rowHeight(r)
                                              : nevoie.width() <= g->columnWidth(c);
            if (!incape)
                return QStringLiteral("%1 cell (%2,%3) '%4' needs %5x%6 in %7x%8")
                    .arg(nume(g)).arg(r).arg(c).arg(i.data().toString().left(30)).arg(nevoie.width())
                    .arg(nevoie.height()).arg(g->columnWidth(c)).arg(g->rowHeight(r));
        }
    return QString();
}

}  // namespace vedere
