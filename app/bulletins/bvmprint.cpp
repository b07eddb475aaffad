#include "bulletins/bvmprint.h"

#include <algorithm>
#include <cmath>

#include "platform/printer/printer.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace bvm {

namespace {
const FontSpec kCurier{QStringLiteral("Courier New"), 8};
// The table starts on line 12 and its bottom rule must stay above the footer
// on line 39; a page holds at most 30 data rows.
constexpr int kLinieTabel = 12;
constexpr int kLiniiTabel = 26;
constexpr int kRanduriPagina = 30;

int liniiCelula(const QString& text) { return std::max<int>(1, static_cast<int>(TextMetrics::lines(text).size())); }
}  // namespace

QString LinieSubsol(const QString& stinga, const QString& dreapta) {
    return stinga.leftJustified(51, QLatin1Char(' ')) + dreapta;
}

Asezare AsezareTabel(const QList<QStringList>& tabel) {
    Asezare a;
    int coloane = 0;
    for (const QStringList& r : tabel) coloane = std::max<int>(coloane, static_cast<int>(r.size()));
    a.latimi.assign(static_cast<size_t>(coloane), 0.0);
    a.liniiExtra.assign(static_cast<size_t>(tabel.size()), 0);
    for (int c = 1; c < coloane; ++c) {
        double w = 0;
        for (int r = 0; r < tabel.size(); ++r) {
            const QString text = tabel[r].value(c);
            for (const QString& linie : TextMetrics::lines(text)) w = std::max(w, TextMetrics::width(kCurier, linie));
            int& extra = a.liniiExtra[static_cast<size_t>(r)];
            extra = std::max(extra, liniiCelula(text) - 1);
        }
        a.latimi[static_cast<size_t>(c)] = w + TextMetrics::width(kCurier, QStringLiteral("H"));
    }
    // Every line is printed, in grid order; a page takes rows while they fit
    // under its caption row, and always at least one.
    const int antet = tabel.isEmpty() ? 1 : 1 + a.liniiExtra[0];
    std::vector<int> pagina;
    int folosite = antet;
    for (int r = 1; r < tabel.size(); ++r) {
        const int linii = 1 + a.liniiExtra[static_cast<size_t>(r)];
        if (!pagina.empty() && (folosite + linii > kLiniiTabel || static_cast<int>(pagina.size()) >= kRanduriPagina)) {
            a.pagini.push_back(pagina);
            pagina.clear();
            folosite = antet;
        }
        pagina.push_back(r);
        folosite += linii;
    }
    a.pagini.push_back(pagina);  // page 1 is always opened
    return a;
}

namespace {

void text(double x, double linie, double h, const FontSpec& f, const QString& t) {
    PrinterObject& p = Printer();
    p.setFont(f);
    p.setCurrentX(x);
    p.setCurrentY(linie * h);
    p.print(t);
}

void pagina(const DatePagina& d, const Asezare& a, int numar, double W, double h) {
    const FontSpec bold12{QStringLiteral("Courier New"), 12, true};
    const FontSpec bold10{QStringLiteral("Courier New"), 10, true};
    for (int i = 0; i < 5; ++i) text(5, 1 + i, h, kCurier, AntetTiparire[static_cast<size_t>(i)]);
    text(75, 6, h, bold12, QStringLiteral("BULETIN DE VERIFICARE METROLOGICA"));
    text(75, 8, h, bold10, QStringLiteral("Nr. ") + d.numar);
    text(115, 8, h, bold10, QStringLiteral("Data: ") + d.data);
    text(5, 10, h, kCurier, QStringLiteral("Mijloacele de masurare apartinand: ") + d.depLocClient);
    text(85, 11, h, kCurier, d.etichete[0]);
    text(165, 11, h, kCurier, d.etichete[1]);
    text(215, 11, h, kCurier, d.etichete[2]);

    // The table: the caption row, then this page's rows.
    std::vector<int> randuri{0};
    const std::vector<int>& ale = a.pagini[static_cast<size_t>(numar - 1)];
    randuri.insert(randuri.end(), ale.begin(), ale.end());
    double total = 0;
    for (double w : a.latimi) total += w;
    PrinterObject& p = Printer();
    int linie = kLinieTabel;
    for (size_t k = 0; k < randuri.size(); ++k) {
        const int r = randuri[k];
        if (r >= d.tabel.size()) continue;
        p.line(4, linie * h, 4 + total, linie * h);
        const FontSpec f{QStringLiteral("Courier New"), 8, k == 0};
        double x = 5;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            if (c >= 1) {
                const QStringList linii = TextMetrics::lines(d.tabel[r].value(static_cast<int>(c)));
                for (int i = 0; i < linii.size(); ++i)
                    if (!linii[i].isEmpty()) text(x, linie + i, h, f, linii[i]);
            }
            x += a.latimi[c];
        }
        linie += 1 + a.liniiExtra[static_cast<size_t>(r)];
    }
    p.line(4, linie * h, 4 + total, linie * h);
    double x = 4;
    for (size_t c = 1; c < a.latimi.size(); ++c) {
        x += a.latimi[c - 1];
        p.line(x, kLinieTabel * h, x, linie * h);
    }
    p.line(4 + total, kLinieTabel * h, 4 + total, linie * h);

    // The footer and the counter.
    text(5, 39, h, kCurier,
         LinieSubsol(QStringLiteral("TOTAL GENERAL: ") + d.totalGen,
                     QStringLiteral("Prezentul BULETIN DE VERIFICARE, impreuna cu mijloacele de")));
    text(5, 40, h, kCurier, LinieSubsol(QString(), QStringLiteral("masurare verificate, au fost predate reprezentantului")));
    text(5, 41, h, kCurier,
         LinieSubsol(QStringLiteral("Locul efectuarii verificarii: ") + d.loc,
                     QStringLiteral("beneficiarului (nume, prenume, BI nr. Imputernicire):")));
    text(5, 42, h, kCurier, LinieSubsol(QStringLiteral("Sef laborator: ") + d.sef, d.reprezentant));
    text(5, 43, h, kCurier,
         LinieSubsol(QStringLiteral("Verificator metrolog: ") + d.verificator, QStringLiteral("Data: ") + d.dataPredare));
    p.setFont(kCurier);
    text(W - p.textWidth(QStringLiteral("Pagina 0/10")), 44, h, kCurier,
         QStringLiteral("Pagina %1/%2").arg(numar).arg(NumarPagini));
}

}  // namespace

void TiparireBVM(const DatePagina& d) {
    AntetTiparire[0] = NumeUnitate;
    frmPrinter::Show();
    if (NumeImprimanta.isEmpty() || !Module4::SelectareImprimanta()) return;
    AsezarePagina = 2;
    PrinterObject& p = Printer();
    const Module4::ImprimantaRestaurata restaurare;
    p.setFont(kCurier);
    p.setOrientation(vb::vbPRORPortrait);
    SetPrintPos(0, 0, p);
    const double W = p.scaleWidth() - 30;
    const double h = std::round(p.textHeight(QStringLiteral("XX")));

    const Asezare a = AsezareTabel(d.tabel);
    NumarPagini = static_cast<int16_t>(a.pagini.size());
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    if (TiparireConfirmata != 0) {
        AntetTiparire[0] = QString();
        AntetTiparire[1] = QStringLiteral("Unitatea emitenta: ") + d.client;
        AntetTiparire[2] = QStringLiteral("Laboratorul de metrologie: ") + d.incadrari;
        AntetTiparire[3] = QStringLiteral("Autorizatia de functionare nr.: ") + d.autorizatie;
        const int prima = std::max<int>(1, PaginiTiparire[0]);
        const int ultima = std::min<int>(NumarPagini, PaginiTiparire[1]);
        for (int n = prima; n <= ultima; ++n) {
            pagina(d, a, n, W, h);
            if (n != NumarPagini) p.newPage();
        }
        p.endDoc();
    }
}

}  // namespace bvm
