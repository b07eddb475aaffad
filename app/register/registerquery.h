#pragma once
// The register window's SQL, built without the window: which register a
// name means, the extension of the stored query Query3 with its ORDER BY,
// and the date and group conditions of the filters.
//
// Texts chosen by the user (a lookup name) never enter the SQL: the group
// key is looked up with bound parameters and only the number found goes in.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace dao {
class Database;
}

namespace registru {

// The name a caption means: every "&" removed ("Inter&val verificare" ->
// "Interval verificare").
QString numeRegistru(const QString& numeMeniu);
// TabelCurent for a register name: "Query2" for the instrument register
// ("&Aparate", "Aparate", "uery2"), "TAparate - interogare" for the query
// register, otherwise "T" followed by the name.
QString tabelCurentPentru(const QString& numeMeniu);
// The instrument register (TabelCurent "Query2" or "TAparate").
bool esteRegistrulAparate(const QString& tabelCurent);
bool esteRegistrulInterogare(const QString& tabelCurent);
// The register's name as the window caption and the refusals show it:
// "Aparate" for the instrument register, otherwise TabelCurent less its "T".
QString numeAfisat(const QString& tabelCurent);

// The stored text of a query less its closing ";" CR LF. A text that does
// not end so, or that holds its own WHERE or ORDER BY, cannot be extended:
// nothing comes back then.
std::optional<QString> bazaInterogare(const QString& storedSql);

// ORDER BY for register-grid column C of the instrument register, as the
// register's sort writes it: C = 0 " ORDER By TAparate.Nr_crt", C = 4
// " order by [tta].poz_lista", a lookup column " order by [<alias>].denumire",
// a plain column " order by [TAparate].[<column>]", texts with " collate
// TARVEX"; every column but the key then ", TAparate.Nr_crt", so that rows
// equal on the column come in key order. A column beyond 17 sorts as 0.
QString ordonareAparate(int C);
// The same for the filters, which write C = 0 as " order by [TAparate].[Nr_crt]".
QString ordonareFiltru(int C);

// " WHERE TAparate.Urmatoarea_verificare BETWEEN #m/d/yyyy# AND #m/d/yyyy#"
// (Ultima_verificare when nextCal is false). Nothing for an invalid date.
std::optional<QString> conditieData(const QDate& start, const QDate& stop, bool nextCal);

// The instrument type text "Denumire#Poz_Lista": the part before the first
// "#" (all of it when there is none), and the part after it.
QString extrageA(const QString& text);
QString extrageNTM(const QString& text);

// The key of the group value: `tabel` is the lookup table's name without its
// leading "T" ("Departamente", "Tipuri"), `valoare` the chosen Denumire, or
// for "Tipuri" the type text, and `cheieAleasa` the key of the row picked in
// the list, which decides while that row is still there (names alike, such
// as "Șubler" and "Şubler", belong to two rows). Otherwise the row is found
// by its name. A table that is no lookup table of the dictionary throws
// dao::Error; a value that no row holds gives nothing.
std::optional<int64_t> cheieGrup(dao::Database& db, const QString& tabel, const QString& valoare,
                                 std::optional<int64_t> cheieAleasa = std::nullopt);
// "TAparate.<column> = <key>" for dictionary index `indexCamp` (1 to 32);
// "1 = 0" (no instrument) when the value was not found.
QString conditieGrup(int indexCamp, std::optional<int64_t> cheie);

}  // namespace registru
