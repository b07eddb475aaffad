#include "testreports/bmprint.h"

#include <algorithm>
#include <tuple>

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
constexpr int kUltimaLinieTabel = 63;  // the bulletin's table stays above the signature block (line 64)


// The table's rows measured, and narrowed to `latimeMaxima` where its columns
// of free text allow.
void masurare(Asezare& a, const QList<QStringList>& tabel, int randuri, const std::vector<bool>& text,
              double latimeMaxima) {
    const TabelPotrivit t =
        PotrivireTabel(tabel, text, kCurier10, TextMetrics::width(kCurier10, QStringLiteral("H")), latimeMaxima, randuri);
    a.latimi = t.latimi;
    a.celule = t.celule;
    a.linii = t.linii;
    a.latimeTotala = t.latimeTotala;
    a.incape = t.incape;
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

bool preaLat(const Asezare& a, const QString& sfat) {
    if (a.incape) return false;
    MsgBox(QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!") + vb::vbCrLf + sfat,
           vb::vbExclamation, QStringLiteral("Atentionare"));
    return true;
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

Asezare AsezareRaport(const QList<QStringList>& tabel, double latimeMaxima) {
    Asezare a;
    int randuri = 0;
    while (randuri < tabel.size() && !tabel[randuri].value(1).isEmpty()) ++randuri;
    const int coloane = tabel.isEmpty() ? 0 : std::max<int>(0, static_cast<int>(tabel[0].size()) - 1);
    std::vector<bool> text(static_cast<size_t>(coloane), true);
    if (coloane > 2) text[2] = false;  // the serial or inventory number is a code: never broken
    masurare(a, tabel, randuri, text, latimeMaxima);
    a.pagini = paginare(a.linii, kLiniiPagina1, kLiniiPagina);
    if (a.pagini.empty()) a.pagini.push_back({});
    return a;
}

// PrintInBoxAt for a text that may be longer than its box: kept inside it
// (broken into lines, with the room down to `jos`, or smaller).
void textInCaseta(bool bold, float size, float left, float width, float top, float height, const QString& text,
                  int16_t alignment, float jos = 0) {
    PrinterObject& p = Printer();
    p.setFontBold(bold);
    p.setFontSize(size);
    SetPrintPos(left, top, p);
    PrintInBoxPotrivit(0, left, left + width, top, top + height, text, alignment, jos);
}

void PaginaRaport(const DateRaport& d, const Asezare& a, int p) {
    PrinterObject& pr = Printer();
    pr.setFont(kCurier10);
    const bool prima = p == 1, ultima = p == NumarPagini;
    if (prima) PrintInBoxAt(true, 10, 20, 100, 10 + H, H, QStringLiteral("Laborator Metrologie"), 0, 0);
    textInCaseta(true, 12, 0, 270, prima ? 30 : 10, H,
                 QStringLiteral("RAPORT DE TESTARE METROLOGICA nr ") + d.numar + QStringLiteral(" / ") + d.data, 1);
    PrintInBoxAt(false, 8, 0, 270, 30 + 34 * H, H, QStringLiteral("c - corespunde"), 2, 0);
    PrintInBoxAt(false, 8, 0, 270, 30 + 35 * H, H, QStringLiteral("nc - nu corespunde"), 2, 0);
    if (ultima) {
        PrintInBoxAt(true, 9, 20, 30, 30 + 37 * H, H, QStringLiteral("Metrolog,"), 0, 0);
        PrintInBoxAt(true, 9, 200, 60, 30 + 37 * H, H, QStringLiteral("Resp. Tehn. Laborator Metrologie"), 0, 0);
        // The names may take the room down to the footer.
        textInCaseta(false, 9, 20, 100, 30 + 38 * H, H, d.sef, 0, 30 + 40 * H);
        textInCaseta(false, 9, 200, 60, 30 + 38 * H, H, d.executant, 0, 30 + 40 * H);
    }
    // The code may take the footer line up to the page counter: a long code
    // stays on that line, above the edge of the page.
    textInCaseta(false, 8, 20, 175, 30 + 40 * H, H, CoduriDocumente[2], 0);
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
                         static_cast<float>(inaltime), a.celule[r].value(static_cast<int>(c)), 1, 0);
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
    const Asezare a = AsezareRaport(d.tabel, p.scaleWidth() - 10);
    if (!preaLat(a, QStringLiteral("Alegeti Landscape2!"))) {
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

Asezare AsezareBuletin(const QList<QStringList>& tabel, double latimeMaxima, int liniiTabel) {
    Asezare a;
    const int coloane = tabel.isEmpty() ? 0 : static_cast<int>(tabel[0].size());
    int randuri = 0;
    for (; randuri < tabel.size(); ++randuri) {
        bool gol = false;
        for (int c = 0; c < coloane; ++c) gol = gol || tabel[randuri].value(c).isEmpty();
        if (gol) break;
    }
    masurare(a, tabel, randuri, std::vector<bool>(static_cast<size_t>(coloane), true), latimeMaxima);
    a.pagini = paginare(a.linii, liniiTabel, liniiTabel);
    if (a.pagini.empty()) a.pagini.push_back({});
    return a;
}

QString LinieSemnaturi(const QString& sef, const QString& executant) {
    return sef + QString(std::max<int>(0, 53 - static_cast<int>(sef.size())), QLatin1Char(' ')) + executant;
}

CampuriBuletin AsezareAntet(const DateBuletin& d, double latimePagina, double h) {
    const FontSpec bold14{QStringLiteral("Courier New"), 14, true};
    const FontSpec bold12{QStringLiteral("Courier New"), 12, true};
    CampuriBuletin a;
    // A text in its room: `linii` lines from its line, up to `dreapta`;
    // broken or smaller when it does not fit there.
    const auto inCaseta = [&](double x, double linie, double dreapta, int linii, const FontSpec& f, const QString& t) {
        const TextPotrivit p = PotrivireText(t, f, dreapta - x, linii * h);
        FontSpec fp = f;
        fp.size = p.marime;
        a.texte.push_back({x, linie, p.text, fp});
    };
    // The organisation's name (line 0) too long for the page's width may take
    // the free line above it, broken in two, before it is printed smaller.
    if (TextMetrics::width(kCurier10, AntetTiparire[0]) > latimePagina - 20)
        inCaseta(20, 0, latimePagina, 2, kCurier10, AntetTiparire[0].trimmed());
    else
        inCaseta(20, 1, latimePagina, 1, kCurier10, AntetTiparire[0]);
    for (int i = 1; i < 5; ++i) inCaseta(20, 1 + i, latimePagina, 1, kCurier10, AntetTiparire[static_cast<size_t>(i)]);
    // The 14 point title on line 6 is taller than a line: the number's line
    // under it moves down, into the blank line 8, as far as it takes to keep a
    // millimetre and a half between the title's capitals and its own.
    const QString titlu = QStringLiteral("BULETIN DE MASURARE");
    a.texte.push_back({70, 6, titlu, bold14});
    const QString nr = QStringLiteral("Nr. ") + d.numar, data = QStringLiteral("Data: ") + d.data;
    const double susNumar =
        std::min(TextMetrics::inkBounds(bold12, nr).top(), TextMetrics::inkBounds(bold12, data).top());
    const double linieNumar =
        std::max(7.0, (6 * h + TextMetrics::inkBounds(bold14, titlu).bottom() + 1.5 - susNumar) / h);
    // The number and the date share that line; each may take the blank line 8.
    inCaseta(65, linieNumar, 85 - 1, 2, bold12, nr);
    inCaseta(85, linieNumar, latimePagina, 2, bold12, data);
    // The fields, from line 9: a row as tall as its longest field.
    struct Camp {
        double x;
        QString text;
    };
    const std::vector<std::vector<Camp>> randuri = {
        {{20, QStringLiteral("Obiectul supus masurarii: ") + d.obiect}},
        {{20, QStringLiteral("Fabricatie: ") + d.fabricatie}, {80, QStringLiteral("Tip: ") + d.tip},
         {140, QStringLiteral("Seria: ") + d.serie}},
        {{20, QStringLiteral("Caracteristici: ") + d.caracteristici}},
        {{20, QStringLiteral("Solicitant: ") + d.solicitant}},
        {{20, QStringLiteral("Metoda de masurare: ") + d.metoda}},
        {{20, QStringLiteral("Etaloane folosite: ") + d.etaloane}},
        {{20, QStringLiteral("Valabilitatea etaloanelor: ") + d.valabilitateE}},
        {{20, QStringLiteral("Observatii: ") + d.observatii}},
    };
    int linie = 9;
    for (const std::vector<Camp>& rand : randuri) {
        int inaltime = 1;
        for (size_t i = 0; i < rand.size(); ++i) {
            const double dreapta = i + 1 < rand.size() ? rand[i + 1].x - 1 : latimePagina;
            const QString t = ImpartireLatime(rand[i].text, kCurier10, dreapta - rand[i].x);
            a.texte.push_back({rand[i].x, static_cast<double>(linie), t, kCurier10});
            inaltime = std::max(inaltime, static_cast<int>(TextMetrics::lines(t).size()));
        }
        linie += inaltime;
    }
    a.linieTabel = linie + 1;
    return a;
}

void PaginaBuletin(const DateBuletin& d, const CampuriBuletin& antet, const Asezare& a, int p, double h, double w) {
    PrinterObject& pr = Printer();
    const double latimePagina = pr.scaleWidth();
    for (const TextPagina& t : antet.texte) {
        // Each line of a text at its own line of the page.
        const QStringList linii = TextMetrics::lines(t.text);
        for (int k = 0; k < linii.size(); ++k) text(t.x, (t.linie + k) * h, t.font, linii[k]);
    }
    text(20, 66 * h, kCurier10, QStringLiteral("Sef laborator:") + QString(39, QLatin1Char(' ')) + QStringLiteral("Executant:"));
    // The names: on one line as long as the first one leaves room for the
    // blanks and the second one fits the sheet; otherwise each in its column,
    // the second one taking line 68 when it needs it.
    const QString nume = LinieSemnaturi(d.sef, d.executant);
    const double xExecutant = 20 + 53 * TextMetrics::width(kCurier10, QStringLiteral("H"));
    if (d.sef.size() < 53 && 20 + TextMetrics::width(kCurier10, nume) <= latimePagina) {
        text(20, 67 * h, kCurier10, nume);
    } else {
        for (const auto& [x, dreapta, t] : {std::tuple{20.0, xExecutant - 1, d.sef},
                                            std::tuple{xExecutant, latimePagina, d.executant}}) {
            const TextPotrivit f = PotrivireText(t, kCurier10, dreapta - x, 2 * h);
            const QStringList linii = TextMetrics::lines(f.text);
            for (int k = 0; k < linii.size(); ++k)
                text(x, (67 + k) * h, FontSpec{kCurier10.name, f.marime}, linii[k]);
        }
    }
    pr.setFont(kCurier10);
    text(w - pr.textWidth(QStringLiteral("Pagina 0/10")), 69 * h, kCurier10,
         QStringLiteral("Pagina %1/%2").arg(p).arg(NumarPagini));

    if (p < 1 || p > static_cast<int>(a.pagini.size()) || a.linii.empty()) return;
    const int linieTabel = antet.linieTabel;
    int linie = linieTabel;
    for (int r : a.pagini[static_cast<size_t>(p - 1)]) {
        pr.line(19, linie * h, 20 + a.latimeTotala, linie * h);
        const FontSpec f{QStringLiteral("Courier New"), 10, r == 0};
        double x = 20;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            const QStringList linii = TextMetrics::lines(a.celule[r].value(static_cast<int>(c)));
            for (int k = 0; k < linii.size(); ++k) text(x, (linie + k) * h, f, linii[k]);
            x += a.latimi[c];
        }
        linie += a.linii[static_cast<size_t>(r)];
    }
    pr.line(19, linie * h, 20 + a.latimeTotala, linie * h);
    double x = 19;
    for (double lat : a.latimi) {
        pr.line(x, linieTabel * h, x, linie * h);
        x += lat;
    }
    pr.line(20 + a.latimeTotala, linieTabel * h, 20 + a.latimeTotala, linie * h);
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
    // The fields above the table first: the table starts below them.
    const CampuriBuletin antet = AsezareAntet(d, p.scaleWidth(), h);
    const Asezare a = AsezareBuletin(d.tabel, w, kUltimaLinieTabel - antet.linieTabel);
    if (!preaLat(a, QStringLiteral("Alegeti Landscape1 sau Landscape2!"))) {
        NumarPagini = static_cast<int16_t>(a.pagini.size());
        PaginiTiparire = {1, NumarPagini};
        TiparireConfirmata = 0;
        frmPrint::Show();
        if (TiparireConfirmata != 0) {
            const int prima = std::max<int>(1, PaginiTiparire[0]);
            const int ultima = std::min<int>(NumarPagini, PaginiTiparire[1]);
            for (int n = prima; n <= ultima; ++n) {
                PaginaBuletin(d, antet, a, n, h, w);
                if (n != NumarPagini) p.newPage();
            }
            p.endDoc();
        }
    }
}

}  // namespace bm
