#include "testreports/bmprint.h"

#include <algorithm>

#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace bm {

namespace {
const FontSpec kCurier10{QStringLiteral("Courier New"), 10};
constexpr double H = 4;  // the report's line, mm
constexpr int kLiniiPagina1 = 30;
constexpr int kLiniiPagina = 35;
constexpr int kLinieTabel = 18;     // the bulletin's table top, in lines
constexpr int kLiniiBuletin = 45;   // the bulletin's table stays above the signature block (line 64)

int liniiCelula(const QString& text) { return std::max<int>(1, static_cast<int>(TextMetrics::lines(text).size())); }

double latimeColoana(const QList<QStringList>& tabel, int c, int randuri) {
    double w = 0;
    for (int r = 0; r < randuri; ++r)
        for (const QString& l : TextMetrics::lines(tabel[r].value(c))) w = std::max(w, TextMetrics::width(kCurier10, l));
    return w + TextMetrics::width(kCurier10, QStringLiteral("H"));
}

// Whole rows on pages of `prima` lines, then `urmatoare`, row 0 heading each page.
std::vector<std::vector<int>> paginare(const std::vector<int>& linii, int prima, int urmatoare) {
    std::vector<std::vector<int>> pagini;
    if (linii.empty()) return pagini;
    std::vector<int> pagina{0};
    int folosite = linii[0];
    int limita = prima;
    for (int r = 1; r < static_cast<int>(linii.size()); ++r) {
        const int l = linii[static_cast<size_t>(r)];
        if (folosite + l > limita && pagina.size() > 1) {
            pagini.push_back(pagina);
            pagina = {0};
            folosite = linii[0];
            limita = urmatoare;
        }
        pagina.push_back(r);
        folosite += l;
    }
    pagini.push_back(pagina);
    return pagini;
}

bool preaLat(const Asezare& a, double latimeUtila, const QString& sfat) {
    double total = 0;
    for (double w : a.latimi) {
        total += w;
        if (total > latimeUtila) {
            MsgBox(QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!") + vb::vbCrLf +
                       sfat,
                   vb::vbExclamation, QStringLiteral("Atentionare"));
            return true;
        }
    }
    return false;
}

void text(double x, double y, const FontSpec& f, const QString& t) {
    if (t.isEmpty()) return;
    PrinterObject& p = Printer();
    p.setFont(f);
    SetPrintPos(static_cast<float>(x), static_cast<float>(y), p);
    p.print(t);
}
}  // namespace

// ---- Test report -----------------------------------------------------------------

QStringList TitluriRaport() {
    return {QStringLiteral("Nr. comanda,\r\nData, Client"), QStringLiteral("Denumire DMM"),
            QStringLiteral("Seria/\r\nNr. inventar"),      QStringLiteral("Domeniul de\r\nmasurare"),
            QStringLiteral("Metoda folosita"),             QStringLiteral("Rezultatul\r\ntestarii"),
            QStringLiteral("Etal. utilizate\r\n(nr. CE/data)"), QStringLiteral("Observatii"),
            QStringLiteral("Id_aparat")};
}

QList<QStringList> TabelMartor(const QList<QStringList>& grila) {
    QList<QStringList> t;
    t << TitluriRaport();
    for (int r = 1; r < 20; ++r) {
        QStringList rand;
        for (int c = 0; c < 8; ++c) {
            QString s = grila.value(r).value(c);
            rand << ImpartireRanduri(s, 16);
        }
        rand << QString();
        t << rand;
    }
    return t;
}

Asezare AsezareRaport(const QList<QStringList>& tabel) {
    Asezare a;
    int randuri = 0;
    while (randuri < tabel.size() && !tabel[randuri].value(1).isEmpty()) ++randuri;
    const int coloane = tabel.isEmpty() ? 0 : std::max<int>(0, static_cast<int>(tabel[0].size()) - 1);
    for (int c = 0; c < coloane; ++c) {
        a.latimi.push_back(latimeColoana(tabel, c, randuri));
        a.latimeTotala += a.latimi.back();
    }
    for (int r = 0; r < randuri; ++r) {
        int l = 1;
        for (int c = 0; c < coloane; ++c) l = std::max(l, liniiCelula(tabel[r].value(c)));
        a.linii.push_back(l);
    }
    a.pagini = paginare(a.linii, kLiniiPagina1, kLiniiPagina);
    if (a.pagini.empty()) a.pagini.push_back({});
    return a;
}

void PaginaRaport(const DateRaport& d, const Asezare& a, int p) {
    PrinterObject& pr = Printer();
    pr.setFont(kCurier10);
    const bool prima = p == 1, ultima = p == NumarPagini;
    if (prima) PrintInBoxAt(true, 10, 20, 100, 10 + H, H, QStringLiteral("Laborator Metrologie"), 0, 0);
    PrintInBoxAt(true, 12, 0, 270, prima ? 30 : 10, H,
                 QStringLiteral("RAPORT DE TESTARE METROLOGICA nr ") + d.numar + QStringLiteral(" / ") + d.data, 1, 0);
    PrintInBoxAt(false, 8, 0, 270, 30 + 34 * H, H, QStringLiteral("c - corespunde"), 2, 0);
    PrintInBoxAt(false, 8, 0, 270, 30 + 35 * H, H, QStringLiteral("nc - nu corespunde"), 2, 0);
    if (ultima) {
        PrintInBoxAt(true, 9, 20, 30, 30 + 37 * H, H, QStringLiteral("Metrolog,"), 0, 0);
        PrintInBoxAt(true, 9, 200, 60, 30 + 37 * H, H, QStringLiteral("Resp. Tehn. Laborator Metrologie"), 0, 0);
        PrintInBoxAt(false, 9, 20, 100, 30 + 38 * H, H, d.sef, 0, 0);
        PrintInBoxAt(false, 9, 200, 60, 30 + 38 * H, H, d.executant, 0, 0);
    }
    PrintInBoxAt(false, 8, 20, 30, 30 + 40 * H, H, CoduriDocumente[2], 0, 0);
    PrintInBoxAt(false, 8, 200, 30, 30 + 40 * H, H, QStringLiteral("Pagina: %1/%2").arg(p).arg(NumarPagini), 0, 0);

    if (p < 1 || p > static_cast<int>(a.pagini.size())) return;
    double y = 3 * H + (prima ? 30 : 10);
    const std::vector<int>& randuri = a.pagini[static_cast<size_t>(p - 1)];
    int anterior = -1;
    for (size_t k = 0; k < randuri.size(); ++k) {
        const int r = randuri[k];
        const double inaltime = H * a.linii[static_cast<size_t>(r)];
        if (k == 0) pr.line(10, y, 10 + a.latimeTotala, y);
        else y += H * a.linii[static_cast<size_t>(anterior)];
        double x = 10;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            const double w = a.latimi[c];
            if (c == 0) pr.line(10, y, 10, y + inaltime);
            else x += a.latimi[c - 1];
            PrintInBoxAt(k == 0, 9, static_cast<float>(x), static_cast<float>(w), static_cast<float>(y),
                         static_cast<float>(inaltime), d.tabel[r].value(static_cast<int>(c)), 1, 0);
            pr.line(x + w, y, x + w, y + inaltime);
            pr.line(x, y + inaltime, x + w, y + inaltime);
        }
        anterior = r;
    }
}

void TiparireRaport(const DateRaport& d) {
    AntetTiparire[0] = NumeUnitate;
    frmPrinter::Show();
    if (NumeImprimanta.isEmpty() || !Module4::SelectareImprimanta()) return;
    AsezarePagina = 1;
    PrinterObject& p = Printer();
    // The printer goes back as it was however the printout ends.
    const Module4::ImprimantaRestaurata restaurare;
    p.setFont(kCurier10);
    p.setOrientation(vb::vbPRORLandscape);
    SetPrintPos(0, 0, p);
    const Asezare a = AsezareRaport(d.tabel);
    if (!preaLat(a, p.scaleWidth() - 10, QStringLiteral("Alegeti Landscape2!"))) {
        NumarPagini = static_cast<int16_t>(a.pagini.size());
        PaginiTiparire = {1, NumarPagini};
        TiparireConfirmata = 0;
        frmPrint::Show();
        if (TiparireConfirmata != 0) {
            const int prima = std::max<int>(1, PaginiTiparire[0]);
            const int ultima = std::min<int>(NumarPagini, PaginiTiparire[1]);
            for (int n = prima; n <= ultima; ++n) {
                PaginaRaport(d, a, n);
                if (n != NumarPagini) p.newPage();
            }
            p.endDoc();
        }
    }
}

// ---- Measurement bulletin ------------------------------------------------------------

Asezare AsezareBuletin(const QList<QStringList>& tabel) {
    Asezare a;
    const int coloane = tabel.isEmpty() ? 0 : static_cast<int>(tabel[0].size());
    int randuri = 0;
    for (; randuri < tabel.size(); ++randuri) {
        bool gol = false;
        for (int c = 0; c < coloane; ++c) gol = gol || tabel[randuri].value(c).isEmpty();
        if (gol) break;
    }
    for (int c = 0; c < coloane; ++c) {
        a.latimi.push_back(latimeColoana(tabel, c, randuri));
        a.latimeTotala += a.latimi.back();
    }
    for (int r = 0; r < randuri; ++r) {
        int l = 1;
        for (int c = 0; c < coloane; ++c) l = std::max(l, liniiCelula(tabel[r].value(c)));
        a.linii.push_back(l);
    }
    a.pagini = paginare(a.linii, kLiniiBuletin, kLiniiBuletin);
    if (a.pagini.empty()) a.pagini.push_back({});
    return a;
}

QString LinieSemnaturi(const QString& sef, const QString& executant) {
    return sef + QString(std::max<int>(0, 53 - static_cast<int>(sef.size())), QLatin1Char(' ')) + executant;
}

void PaginaBuletin(const DateBuletin& d, const Asezare& a, int p, double h, double w) {
    const FontSpec bold14{QStringLiteral("Courier New"), 14, true};
    const FontSpec bold12{QStringLiteral("Courier New"), 12, true};
    for (int i = 0; i < 5; ++i) text(20, (1 + i) * h, kCurier10, AntetTiparire[static_cast<size_t>(i)]);
    text(70, 6 * h, bold14, QStringLiteral("BULETIN DE MASURARE"));
    text(65, 7 * h, bold12, QStringLiteral("Nr. ") + d.numar);
    text(85, 7 * h, bold12, QStringLiteral("Data: ") + d.data);
    text(20, 9 * h, kCurier10, QStringLiteral("Obiectul supus masurarii: ") + d.obiect);
    text(20, 10 * h, kCurier10, QStringLiteral("Fabricatie: ") + d.fabricatie);
    text(80, 10 * h, kCurier10, QStringLiteral("Tip: ") + d.tip);
    text(140, 10 * h, kCurier10, QStringLiteral("Seria: ") + d.serie);
    text(20, 11 * h, kCurier10, QStringLiteral("Caracteristici: ") + d.caracteristici);
    text(20, 12 * h, kCurier10, QStringLiteral("Solicitant: ") + d.solicitant);
    text(20, 13 * h, kCurier10, QStringLiteral("Metoda de masurare: ") + d.metoda);
    text(20, 14 * h, kCurier10, QStringLiteral("Etaloane folosite: ") + d.etaloane);
    text(20, 15 * h, kCurier10, QStringLiteral("Valabilitatea etaloanelor: ") + d.valabilitateE);
    text(20, 16 * h, kCurier10, QStringLiteral("Observatii: ") + d.observatii);
    text(20, 66 * h, kCurier10, QStringLiteral("Sef laborator:") + QString(39, QLatin1Char(' ')) + QStringLiteral("Executant:"));
    text(20, 67 * h, kCurier10, LinieSemnaturi(d.sef, d.executant));
    PrinterObject& pr = Printer();
    pr.setFont(kCurier10);
    text(w - pr.textWidth(QStringLiteral("Pagina 0/10")), 69 * h, kCurier10,
         QStringLiteral("Pagina %1/%2").arg(p).arg(NumarPagini));

    if (p < 1 || p > static_cast<int>(a.pagini.size()) || a.linii.empty()) return;
    int linie = kLinieTabel;
    for (int r : a.pagini[static_cast<size_t>(p - 1)]) {
        pr.line(19, linie * h, 20 + a.latimeTotala, linie * h);
        const FontSpec f{QStringLiteral("Courier New"), 10, r == 0};
        double x = 20;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            const QStringList linii = TextMetrics::lines(d.tabel[r].value(static_cast<int>(c)));
            for (int k = 0; k < linii.size(); ++k) text(x, (linie + k) * h, f, linii[k]);
            x += a.latimi[c];
        }
        linie += a.linii[static_cast<size_t>(r)];
    }
    pr.line(19, linie * h, 20 + a.latimeTotala, linie * h);
    double x = 19;
    for (double lat : a.latimi) {
        pr.line(x, kLinieTabel * h, x, linie * h);
        x += lat;
    }
    pr.line(20 + a.latimeTotala, kLinieTabel * h, 20 + a.latimeTotala, linie * h);
}

void TiparireBuletin(const DateBuletin& d) {
    AntetTiparire[0] = NumeUnitate;
    if (!Module4::AlegereImprimantaSistem()) return;
    AsezarePagina = 0;
    PrinterObject& p = Printer();
    // The printer chosen in the system's dialog stays the program's printer;
    // its settings go back as they were however the printout ends.
    const Module4::ImprimantaRestaurata restaurare(false);
    p.setFont(kCurier10);
    p.setOrientation(vb::vbPRORPortrait);
    SetPrintPos(0, 0, p);
    const double w = p.scaleWidth() - 30;
    const double h = static_cast<double>(Basic::roundToInteger(p.textHeight(QStringLiteral("XX"))));
    const Asezare a = AsezareBuletin(d.tabel);
    if (!preaLat(a, w, QStringLiteral("Alegeti Landscape1 sau Landscape2!"))) {
        NumarPagini = static_cast<int16_t>(a.pagini.size());
        PaginiTiparire = {1, NumarPagini};
        TiparireConfirmata = 0;
        frmPrint::Show();
        if (TiparireConfirmata != 0) {
            const int prima = std::max<int>(1, PaginiTiparire[0]);
            const int ultima = std::min<int>(NumarPagini, PaginiTiparire[1]);
            for (int n = prima; n <= ultima; ++n) {
                PaginaBuletin(d, a, n, h, w);
                if (n != NumarPagini) p.newPage();
            }
            p.endDoc();
        }
    }
}

}  // namespace bm
