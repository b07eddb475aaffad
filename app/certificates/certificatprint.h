#pragma once
// The printed calibration certificate without its window: the word wrap of
// its sections, their distribution over pages, the page frames (title and
// number, signatures, footer) and the box printer that draws every text.
// Everything is drawn on the current printer, Printer(), in millimetres of a
// portrait page, in "Courier New".
#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace ce {

constexpr int Sectiuni = 14;

// Breaks a text when a line's character count reaches `width`: at the
// line's last blank (which becomes the break) unless that blank is the
// text's first character, otherwise before the character that reached it.
// A CR restarts the count; the LF after it counts as the first character of
// the new line. The result is also written back into `text`; *salturi gets
// its count of CR characters.
QString ImpartireRanduri(QString& text, int width, int16_t* salturi = nullptr);

// A piece of a section on a page: lines [primaLinie, primaLinie + linii) of
// its wrapped text. A section is never split unless it is longer than a
// whole page; then it runs on over the following pages.
struct Bucata {
    int sectiune = 0;   // 1 to 14
    int primaLinie = 0;
    int linii = 0;
};
struct PaginaCE {
    std::vector<Bucata> bucati;
    // The last section that starts on this page (UltimaSectiunePagina).
    int ultimaSectiune() const;
};

// Page 1 takes sections while their lines add up to at most 34, every
// later page at most 41; a section that does not fit opens the next page
// whole. randuri[k] is the line count of section k (index 0 unused).
std::vector<PaginaCE> Paginare(const std::array<int16_t, Sectiuni + 1>& randuri);

// The labels of the fourteen sections (index 0 unused), their wrap widths.
QString EtichetaSectiune(int k);
int LatimeSectiune(int k);

// The fixed note and further information, printed as sections 13 and 14.
extern const QString TextNota;
extern const QString TextInformatii;

// What a print takes from the window.
struct DateCertificat {
    std::array<QString, Sectiuni + 1> surse;  // the text of each section's box (index 0 unused)
    QString numar;        // txtNrCE
    QDate data;           // dtp1
    QString verificator;  // cboVerificator
    QString responsabil;  // txtResponsabil
    QString cod;          // CoduriDocumente(1)
};

// One print of a certificate: wrap and paginate with Pregatire, then draw a
// range of pages with Tiparire. Its state lives on between the two.
class TiparireCE {
public:
    // Wraps the sections and lays them out; gives the page count.
    int16_t Pregatire(const DateCertificat& date);
    // Draws pages first..last (1 <= first <= last <= page count): each page
    // of the range on a sheet of its own, with the frame of its own number.
    // Section 6 shows the page count of this print.
    void Tiparire(int16_t first, int16_t last);

    // The frames (margin 30; title row 7 on page 1, 1 on later pages).
    void AntetPagina1(int16_t margine, float rand, int16_t pagina);
    void AntetPaginaIntermediara(int16_t margine, float rand, int16_t pagina);
    void AntetPaginaFinala(int16_t margine, float rand, int16_t pagina);
    // A text in the box x1..x2, y1..y2: align 0 left after the indent, line
    // by line at PasRand with the first line centred on the box's middle; 1
    // centred, each line across the box, the block between y1 and y2; 2
    // right, the whole text ending at x2. Other values print nothing. The
    // printer's position is the same afterwards.
    void PrintInBox(float indent, float x1, float x2, float y1, float y2, const QString& text, int16_t align);

    float PasRand = 5;
    float PozitieY = 0;
    int16_t PaginaCurenta = 1;
    int16_t NumarPaginiCE = 0;
    std::array<int16_t, Sectiuni + 1> SalturiRand{};
    std::array<int16_t, Sectiuni + 1> RanduriSectiune{};
    std::array<QString, Sectiuni + 1> Texte;  // wrapped
    std::vector<PaginaCE> Pagini;
    DateCertificat Date;

private:
    void semnaturi(int16_t margine);
    void nume(float x1, float x2, const QString& text);
    void subsol(int16_t margine, int16_t pagina);
    void titlu(float rand);
    void tiparireBucata(const Bucata& b);
};

}  // namespace ce
