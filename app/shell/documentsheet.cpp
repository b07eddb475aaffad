#include "shell/documentsheet.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/grid/flexgrid.h"

namespace foaie {

namespace {

// A usual line of Romanian text.
const QString& esantion() {
    static const QString t = QStringLiteral(
        "Măsurători de precizie în Atelierul Mecanic, ȚEVI și Șuruburi ştanţate; Verificări la Încercări ");
    return t;
}

// Runs a function after each resize of the object it watches.
class Redimensionare : public QObject {
public:
    Redimensionare(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize && f_) f_();
        return false;
    }

private:
    std::function<void()> f_;
};

// The columns a grid spreads over its width, kept with the grid.
class Potrivire : public QObject {
public:
    explicit Potrivire(FlexGrid& g) : QObject(&g), g_(g) {
        setObjectName(QStringLiteral("potrivireColoane"));
        g.viewport()->installEventFilter(this);
    }
    void setare(std::vector<int> dorite, std::vector<int> minime, std::function<void()> dupa) {
        dorite_ = std::move(dorite);
        minime_ = std::move(minime);
        dupa_ = std::move(dupa);
        aplicare();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) aplicare();
        return false;
    }

private:
    void aplicare() {
        if (inCurs_) return;
        inCurs_ = true;
        const int p = FlexGrid::twipsPerPixel();
        std::vector<int> d, m;
        for (size_t c = 0; c < dorite_.size(); ++c) {
            d.push_back(dorite_[c] / p);
            m.push_back(c < minime_.size() ? minime_[c] / p : 0);
        }
        const std::vector<int> l = latimiColoane(d, m, g_.viewport()->width());
        for (size_t c = 0; c < l.size() && static_cast<int>(c) < g_.Cols(); ++c)
            g_.setColWidth(static_cast<int>(c), l[c] * p);
        inCurs_ = false;
        if (dupa_) dupa_();
    }

    FlexGrid& g_;
    std::vector<int> dorite_, minime_;
    std::function<void()> dupa_;
    bool inCurs_ = false;
};

}  // namespace

int latimeText(const QFont& font, int caractere) {
    const QFontMetricsF fm(font);
    const double litera = fm.horizontalAdvance(esantion()) / static_cast<double>(esantion().size());
    return static_cast<int>(std::ceil(litera * caractere * 1.08));
}

void latimeCaseta(QWidget* caseta, int caractere) {
    // Frame, the box's own margins and the list's arrow.
    const int margini = 2 * caseta->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    int buton = 0;
    if (caseta->inherits("QComboBox") || caseta->inherits("QAbstractSpinBox"))
        buton = caseta->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    else if (caseta->inherits("QPlainTextEdit"))
        buton = 12;  // the document's margins
    caseta->setMinimumWidth(latimeText(caseta->font(), caractere) + margini + buton);
}

std::vector<int> latimiColoane(const std::vector<int>& dorite, const std::vector<int>& minime, int latime) {
    std::vector<int> l(dorite.size(), 0);
    const auto minim = [&](size_t c) { return std::min(dorite[c], c < minime.size() ? minime[c] : 0); };
    std::vector<size_t> vizibile;
    for (size_t c = 0; c < dorite.size(); ++c)
        if (dorite[c] > 0) vizibile.push_back(c);
    if (vizibile.empty()) return l;
    long suma = 0;
    for (size_t c : vizibile) suma += dorite[c];
    if (suma <= latime) {
        // Room to spare: every column grows in proportion.
        for (size_t c : vizibile) l[c] = static_cast<int>(static_cast<long>(dorite[c]) * latime / suma);
    } else {
        // Too narrow: the columns shrink in proportion; one that reaches its
        // minimum keeps it and the others share what is left.
        std::vector<bool> fixat(dorite.size(), false);
        for (bool schimbat = true; schimbat;) {
            schimbat = false;
            long ramas = latime, elastic = 0;
            for (size_t c : vizibile) {
                if (fixat[c]) ramas -= minim(c);
                else elastic += dorite[c];
            }
            for (size_t c : vizibile) {
                if (fixat[c]) {
                    l[c] = minim(c);
                    continue;
                }
                l[c] = elastic > 0 ? static_cast<int>(static_cast<long>(dorite[c]) * std::max(0L, ramas) / elastic) : 0;
                if (l[c] < minim(c)) {
                    fixat[c] = true;
                    schimbat = true;
                }
            }
        }
    }
    // What the rounding left goes to the last column that may take it.
    long folosit = 0;
    for (size_t c : vizibile) folosit += l[c];
    if (folosit < latime)
        for (auto it = vizibile.rbegin(); it != vizibile.rend(); ++it)
            if (l[*it] > minim(*it) || suma <= latime) {
                l[*it] += static_cast<int>(latime - folosit);
                break;
            }
    return l;
}

std::vector<int> latimiPlafonate(const std::vector<int>& dorite, const std::vector<bool>& fixe, int minim, int latime) {
    std::vector<int> l = dorite;
    long suma = 0, fix = 0;
    std::vector<int> libere;
    for (size_t c = 0; c < dorite.size(); ++c) {
        suma += dorite[c];
        if (c < fixe.size() && fixe[c]) fix += dorite[c];
        else libere.push_back(dorite[c]);
    }
    if (suma <= latime || libere.empty()) return l;
    // The highest ceiling under which the free columns fit what is left.
    std::sort(libere.begin(), libere.end());
    const long ramas = latime - fix;
    long sub = 0;  // the widths under the ceiling
    int plafon = minim;
    for (size_t i = 0; i < libere.size(); ++i) {
        const long peste = static_cast<long>(libere.size() - i);
        const long incap = (ramas - sub) / peste;  // the ceiling if columns i.. are all cut
        if (incap <= libere[i]) {
            plafon = static_cast<int>(std::max<long>(incap, minim));
            break;
        }
        sub += libere[i];
        plafon = libere[i];
    }
    for (size_t c = 0; c < l.size(); ++c)
        if (!(c < fixe.size() && fixe[c])) l[c] = std::min(l[c], plafon);
    return l;
}

void potrivireColoane(FlexGrid& grila, std::vector<int> dorite, std::vector<int> minime, std::function<void()> dupa) {
    auto* p = grila.findChild<Potrivire*>(QStringLiteral("potrivireColoane"), Qt::FindDirectChildrenOnly);
    if (!p) p = new Potrivire(grila);
    p->setare(std::move(dorite), std::move(minime), std::move(dupa));
}

namespace {

// A locked box reached by the keyboard or by its window's activation (a
// window manager gives the first box of a window the focus as by Tab, and a
// box reached by Tab selects its whole text, its cursor at the end) shows
// its text from the start again once it has the focus. A click leaves the
// cursor where the user put it.
class InceputLaFocus : public QObject {
public:
    explicit InceputLaFocus(QLineEdit* caseta) : QObject(caseta), caseta_(caseta) { caseta->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::FocusIn && caseta_->isReadOnly() &&
            static_cast<QFocusEvent*>(ev)->reason() != Qt::MouseFocusReason)
            QMetaObject::invokeMethod(caseta_, [c = caseta_] { c->setCursorPosition(0); }, Qt::QueuedConnection);
        return false;
    }

private:
    QLineEdit* caseta_;
};

}  // namespace

void inceputVizibil(std::initializer_list<QLineEdit*> casete) {
    // Setting a text puts the cursor after it, also when the text is the same.
    // A box the user types in keeps his cursor while it has the focus; a
    // locked one (the organisation's name) takes no typing, so every new text
    // in it is the program's and shows from its start, focus or not (the
    // window gives its first box the focus).
    for (QLineEdit* e : casete) {
        QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [e](int, int acum) {
            if (acum != 0 && !e->hasFocus()) e->setCursorPosition(0);
        });
        QObject::connect(e, &QLineEdit::textChanged, e, [e] {
            if (e->isReadOnly()) e->setCursorPosition(0);
        });
        new InceputLaFocus(e);
    }
}

void textDeLaInceput(QLineEdit* caseta, const QString& text) {
    caseta->setText(text);
    caseta->setCursorPosition(0);
}

void laRedimensionare(QWidget* w, std::function<void()> f) { new Redimensionare(w, std::move(f)); }

QScrollArea* derulare(QWidget* foaie, QWidget* fereastra) {
    auto* scroll = new QScrollArea(fereastra);
    scroll->setWidget(foaie);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QHBoxLayout* randNumarData(QWidget* foaie, const QFont& font, const QString& numar, QWidget* casetaNumar,
                           const QString& data, QWidget* casetaData, int spatiu) {
    auto eticheta = [&](const QString& text) {
        auto* e = new QLabel(text, foaie);
        e->setFont(font);
        return e;
    };
    auto* rand = new QHBoxLayout;
    rand->setSpacing(6);
    rand->addStretch(1);
    rand->addWidget(eticheta(numar));
    rand->addWidget(casetaNumar);
    rand->addSpacing(spatiu);
    rand->addWidget(eticheta(data));
    rand->addWidget(casetaData);
    rand->addStretch(1);
    return rand;
}

}  // namespace foaie
