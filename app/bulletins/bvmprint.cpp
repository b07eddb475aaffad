#include "bulletins/bvmprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/printer/printer.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace bvm {

namespace {
const FontSpec kCurier{QStringLiteral("Courier New"), 8};
const FontSpec kBold10{QStringLiteral("Courier New"), 10, true};
// The table starts on line 12; a page holds at most 30 data rows.
constexpr int kLinieTabel = 12;
constexpr int kRanduriPagina = 30;
// The footer's left column is 51 characters wide, one of them the blank
// before the right column.
constexpr int kColoanaSubsol = 51;
// The columns of free text (the description, the norms, the standards, the
// result, the validity) may be narrowed; the cost keeps its width.
const std::vector<bool> kColoaneText{true, true, true, true, true, false};

double litera(const FontSpec& f) { return TextMetrics::width(f, QStringLiteral("H")); }
}  // namespace

QString LinieSubsol(const QString& stinga, const QString& dreapta) {
    return stinga.leftJustified(kColoanaSubsol, QLatin1Char(' ')) + dreapta;
}

std::vector<RandSubsol> Subsol(const DatePagina& d, double latimeDreapta) {
    const std::pair<QString, QString> randuri[] = {
        {QStringLiteral("TOTAL GENERAL: ") + d.totalGen,
         QStringLiteral("Prezentul BULETIN DE VERIFICARE, impreuna cu mijloacele de")},
        {QString(), QStringLiteral("masurare verificate, au fost predate reprezentantului")},
        {QStringLiteral("Locul efectuarii verificarii: ") + d.loc,
         QStringLiteral("beneficiarului (nume, prenume, BI nr. Imputernicire):")},
        {QStringLiteral("Sef laborator: ") + d.sef, d.reprezentant},
        {QStringLiteral("Verificator metrolog: ") + d.verificator, QStringLiteral("Data: ") + d.dataPredare},
    };
    const double latimeStinga = (kColoanaSubsol - 1) * litera(kCurier);
    std::vector<RandSubsol> out;
    for (const auto& [stinga, dreapta] : randuri) {
        RandSubsol r;
        r.stinga = TextMetrics::lines(ImpartireLatime(stinga, kCurier, latimeStinga));
        r.dreapta = TextMetrics::lines(ImpartireLatime(dreapta, kCurier, latimeDreapta));
        out.push_back(r);
    }
    return out;
}

int LiniiSubsol(const std::vector<RandSubsol>& subsol) {
    int n = 0;
    for (const RandSubsol& r : subsol) n += r.linii();
    return n;
}

Asezare AsezareTabel(const QList<QStringList>& tabel, double latimeMaxima, int liniiTabel) {
    Asezare a;
    int coloane = 0;
    for (const QStringList& r : tabel) coloane = std::max<int>(coloane, static_cast<int>(r.size()));
    a.latimi.assign(static_cast<size_t>(std::max(coloane, 1)), 0.0);
    a.celule = tabel;
    a.liniiExtra.assign(static_cast<size_t>(tabel.size()), 0);
    if (coloane > 1) {
        // Column 0 (the quantity) is not printed: the table is columns 1 onwards.
        QList<QStringList> tiparite;
        for (const QStringList& r : tabel) tiparite << r.mid(1);
        std::vector<bool> text(static_cast<size_t>(coloane - 1), true);
        for (size_t c = 0; c < text.size() && c < kColoaneText.size(); ++c) text[c] = kColoaneText[c];
        const TabelPotrivit t = PotrivireTabel(tiparite, text, kCurier, litera(kCurier), latimeMaxima);
        for (int c = 1; c < coloane; ++c) a.latimi[static_cast<size_t>(c)] = t.latimi[static_cast<size_t>(c - 1)];
        for (int r = 0; r < tabel.size(); ++r) {
            for (int c = 1; c < coloane && c < a.celule[r].size(); ++c) a.celule[r][c] = t.celule[r].value(c - 1);
            a.liniiExtra[static_cast<size_t>(r)] = t.linii[static_cast<size_t>(r)] - 1;
        }
    }
    // Every line is printed, in grid order; a page takes rows while they fit
    // under its caption row, and always at least one.
    const int antet = tabel.isEmpty() ? 1 : 1 + a.liniiExtra[0];
    std::vector<int> pagina;
    int folosite = antet;
    for (int r = 1; r < tabel.size(); ++r) {
        const int linii = 1 + a.liniiExtra[static_cast<size_t>(r)];
        if (!pagina.empty() && (folosite + linii > liniiTabel || static_cast<int>(pagina.size()) >= kRanduriPagina)) {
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

// A text at (x, line) kept left of `dreapta` and within `linii` lines of the
// page: as it is when it fits, otherwise broken or smaller.
void textInCaseta(double x, double linie, double h, double dreapta, int linii, const FontSpec& f, const QString& t) {
    const TextPotrivit p = PotrivireText(t, f, dreapta - x, linii * h);
    FontSpec fp = f;
    fp.size = p.marime;
    text(x, linie, h, fp, p.text);
}

void pagina(const DatePagina& d, const Asezare& a, const std::vector<RandSubsol>& subsol, int numar, double W,
            double h) {
    PrinterObject& p = Printer();
    const double latime = p.scaleWidth();
    const FontSpec bold12{QStringLiteral("Courier New"), 12, true};
    for (int i = 0; i < 5; ++i) {
        const QString& rand = AntetTiparire[static_cast<size_t>(i)];
        // A line too long for the page's width (the issuing unit's long name)
        // may take the empty line above it, broken in two, before it is
        // printed smaller.
        const bool susLiber = i > 0 && AntetTiparire[static_cast<size_t>(i - 1)].trimmed().isEmpty();
        if (susLiber && TextMetrics::width(kCurier, rand) > latime - 5)
            textInCaseta(5, i, h, latime, 2, kCurier, rand);
        else
            textInCaseta(5, 1 + i, h, latime, 1, kCurier, rand);
    }
    text(75, 6, h, bold12, QStringLiteral("BULETIN DE VERIFICARE METROLOGICA"));
    // The number and the date share line 8; each may take the blank line 9.
    textInCaseta(75, 8, h, 115 - litera(kBold10), 2, kBold10, QStringLiteral("Nr. ") + d.numar);
    textInCaseta(115, 8, h, latime, 2, kBold10, QStringLiteral("Data: ") + d.data);
    textInCaseta(5, 10, h, latime, 1, kCurier, QStringLiteral("Mijloacele de masurare apartinand: ") + d.depLocClient);
    double total = 0;
    for (double w : a.latimi) total += w;
    // The captions under the owner line keep inside the table's right rule,
    // 1 mm from it as a cell's text keeps from its left one, each left of
    // the next with a blank between them.
    const double xEticheta[3] = {85, 165, 215};
    double limita = std::min(latime, 4 + total) - 1;
    double xCaptii[3];
    for (int i = 2; i >= 0; --i) {
        xCaptii[i] = std::min(xEticheta[i], limita - TextMetrics::width(kCurier, d.etichete[static_cast<size_t>(i)]));
        limita = xCaptii[i] - litera(kCurier);
    }
    for (size_t i = 0; i < 3; ++i) text(xCaptii[i], 11, h, kCurier, d.etichete[i]);

    // The table: the caption row, then this page's rows.
    std::vector<int> randuri{0};
    const std::vector<int>& ale = a.pagini[static_cast<size_t>(numar - 1)];
    randuri.insert(randuri.end(), ale.begin(), ale.end());
    int linie = kLinieTabel;
    for (size_t k = 0; k < randuri.size(); ++k) {
        const int r = randuri[k];
        if (r >= a.celule.size()) continue;
        p.line(4, linie * h, 4 + total, linie * h);
        const FontSpec f{QStringLiteral("Courier New"), 8, k == 0};
        double x = 5;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            if (c >= 1) {
                const QStringList linii = TextMetrics::lines(a.celule[r].value(static_cast<int>(c)));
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

    // The footer, ending on line 43: one line of two columns a row while
    // every text fits its column, otherwise each column's lines apart.
    linie = 44 - LiniiSubsol(subsol);
    const double xDreapta = 5 + kColoanaSubsol * litera(kCurier);
    for (const RandSubsol& r : subsol) {
        if (r.linii() == 1) {
            text(5, linie, h, kCurier, LinieSubsol(r.stinga.value(0), r.dreapta.value(0)));
        } else {
            for (int i = 0; i < r.stinga.size(); ++i) text(5, linie + i, h, kCurier, r.stinga[i]);
            for (int i = 0; i < r.dreapta.size(); ++i) text(xDreapta, linie + i, h, kCurier, r.dreapta[i]);
        }
        linie += r.linii();
    }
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

    // The footer first: the table keeps above it, and within the sheet's width
    // from its left rule at 4 mm (1 mm left for its right rule).
    const std::vector<RandSubsol> subsol = Subsol(d, p.scaleWidth() - 5 - kColoanaSubsol * litera(kCurier));
    const int liniiTabel = 44 - LiniiSubsol(subsol) - 1 - kLinieTabel;
    const Asezare a = AsezareTabel(d.tabel, p.scaleWidth() - 5, liniiTabel);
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
            pagina(d, a, subsol, n, W, h);
            if (n != NumarPagini) p.newPage();
        }
        p.endDoc();
    }
}

}  // namespace bvm
