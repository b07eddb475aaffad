-- The database shipped with Tarvex30 (tarv7.mdb): every table with its
-- columns in the order the program relies on, the two stored queries and the
-- rows the program needs, plus one starter row in every register the user
-- edits. The build turns this script into build/dist/tarv7.mdb.
--
-- Types: an AutoNumber key is INTEGER PRIMARY KEY AUTOINCREMENT (a deleted
-- number is never given again), a whole number INTEGER, a number NUMERIC, a
-- text TEXT(n) with its size (a long text has none), a date DATE holding ISO
-- text YYYY-MM-DD. Text compares without regard to case, as it always did.
-- The work tables TFin and prgAnual are made by the program at run time.

PRAGMA journal_mode = DELETE;

-- ---- Lookup registers -----------------------------------------------------------

CREATE TABLE TTipuri (
  Tip_aparat INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE,
  Poz_Lista TEXT(50) COLLATE NOCASE
);

CREATE TABLE TIncadrari (
  Incadrare_aparat INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE,
  Autorizatie TEXT(50) COLLATE NOCASE
);

CREATE TABLE TDepartamente (
  Departament INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE TUtilizatori (
  Utilizator INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TInterval verificare] (
  Interval_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE,
  [Numar luni] INTEGER
);

CREATE TABLE TRezultate (
  Id INTEGER PRIMARY KEY,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TMotiv verificare] (
  Motiv_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TMetoda verificare] (
  Metoda_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TNorma verificare] (
  Norma_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE TEtalon (
  Id INTEGER PRIMARY KEY,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE TVerificatori (
  Verificator INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE TReparatori (
  Reparator INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TStare aparat] (
  Stare INTEGER PRIMARY KEY,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE [TFirme constructoare] (
  Firme_constructoare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

CREATE TABLE TClienti (
  Client INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE
);

-- ---- The instrument register (written by position: keep the order) ------------

CREATE TABLE TAparate (
  Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT,
  Tip_aparat INTEGER,
  Cod_intern TEXT(50) COLLATE NOCASE,
  An_fabricatie NUMERIC,
  Domeniu TEXT(50) COLLATE NOCASE,
  Clasa_precizie TEXT(50) COLLATE NOCASE,
  Incadrare_aparat INTEGER,
  Departament INTEGER,
  Utilizator INTEGER,
  Interval_verificare_etalonare INTEGER,
  Ultima_verificare DATE,
  Urmatoarea_verificare DATE,
  Rezultat_verificare INTEGER,
  Certificat_nr TEXT(50) COLLATE NOCASE,
  Motiv_verificare_etalonare INTEGER,
  Metoda_verificare_etalonare INTEGER,
  Norma_verificare_etalonare INTEGER,
  Valoare_verificare NUMERIC,
  Verificat_extern INTEGER,
  Aparat_etalon INTEGER,
  Etalon_folosit TEXT(50) COLLATE NOCASE,
  Verificator INTEGER,
  Reparator INTEGER,
  Stare_aparat INTEGER,
  Firme_constructoare INTEGER,
  Ultima_reparatie DATE,
  Defect_reparatie TEXT(50) COLLATE NOCASE,
  Data_inregistrarii DATE,
  Client INTEGER,
  Model TEXT(50) COLLATE NOCASE,
  Interval_verificare_etalonare_LO TEXT(50) COLLATE NOCASE,
  Observatii TEXT(255) COLLATE NOCASE
);

-- ---- Documents -------------------------------------------------------------------

CREATE TABLE TBVM (
  Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT,
  Numar TEXT(50) COLLATE NOCASE,
  Laborator TEXT(50) COLLATE NOCASE,
  Autorizatie TEXT(50) COLLATE NOCASE,
  Data DATE,
  Departament TEXT(50) COLLATE NOCASE,
  Utilizator TEXT(50) COLLATE NOCASE,
  Client TEXT(50) COLLATE NOCASE,
  Buc INTEGER,
  denumire TEXT(50) COLLATE NOCASE,
  cod_intern TEXT(50) COLLATE NOCASE,
  Interval TEXT(50) COLLATE NOCASE,
  Clasa_precizie TEXT(50) COLLATE NOCASE,
  Producator TEXT(50) COLLATE NOCASE,
  NML TEXT(50) COLLATE NOCASE,
  Etalon TEXT(50) COLLATE NOCASE,
  Rezultat TEXT(50) COLLATE NOCASE,
  Valabilitate TEXT(50) COLLATE NOCASE,
  Cost INTEGER,
  Sef TEXT(50) COLLATE NOCASE,
  loc_verif TEXT(50) COLLATE NOCASE,
  Verificator TEXT(50) COLLATE NOCASE,
  Reprezentant TEXT(50) COLLATE NOCASE,
  data_predare DATE,
  Poz_Lista TEXT(50) COLLATE NOCASE,
  Total NUMERIC,
  TVA NUMERIC,
  Total_general NUMERIC,
  Cost_total_cifre NUMERIC,
  CEC TEXT(50) COLLATE NOCASE,
  Cont TEXT(50) COLLATE NOCASE,
  BI TEXT(50) COLLATE NOCASE,
  Valuta TEXT(50) COLLATE NOCASE
);
-- A bulletin is looked up by its number (opened, appended to, saved, checked
-- for a duplicate); the program adds this index to a file made before it.
-- It holds the number's key: the number with the letters the program takes
-- as one folded by SQLite's own functions (ASCII capitals, Ă Â Î, Ș ș Ş,
-- Ț ț Ţ), then the number itself, both in SQLite's own
-- order: any SQLite tool that writes or rebuilds the index keeps it as the
-- program does. Start-up compares this text with its own (bvm::IndexNumere)
-- and makes the index anew where they differ.
CREATE INDEX TBVM_Numar ON TBVM (replace(replace(replace(replace(replace(replace(replace(replace(replace(lower(Numar), char(258), char(259)), char(194), char(226)), char(206), char(238)), char(350), char(351)), char(536), char(351)), char(537), char(351)), char(354), char(355)), char(538), char(355)), char(539), char(355)), Numar COLLATE BINARY);

CREATE TABLE TBCE (
  IdCE INTEGER PRIMARY KEY AUTOINCREMENT,
  Numar TEXT(50) COLLATE NOCASE,
  Data DATE,
  Obiect TEXT(100) COLLATE NOCASE,
  Poz_Lista TEXT(50) COLLATE NOCASE,
  Producator TEXT(100) COLLATE NOCASE,
  Serie TEXT(50) COLLATE NOCASE,
  Beneficiar TEXT(100) COLLATE NOCASE,
  Comanda TEXT(50) COLLATE NOCASE,
  Pagini INTEGER,
  Metoda TEXT(100) COLLATE NOCASE,
  Norma TEXT(100) COLLATE NOCASE,
  Conditii TEXT COLLATE NOCASE,
  Etaloane TEXT COLLATE NOCASE,
  Rezultate TEXT COLLATE NOCASE,
  Incertitudine TEXT COLLATE NOCASE,
  Verificator TEXT(50) COLLATE NOCASE,
  Responsabil TEXT(50) COLLATE NOCASE,
  Rezultat_verificare TEXT(50) COLLATE NOCASE
);

CREATE TABLE TBTestare (
  Numar INTEGER,
  Id_aparat INTEGER,
  Data DATE,
  Comanda TEXT(50) COLLATE NOCASE,
  Aparat TEXT(50) COLLATE NOCASE,
  Serie TEXT(50) COLLATE NOCASE,
  Domeniu TEXT(50) COLLATE NOCASE,
  Metoda TEXT(100) COLLATE NOCASE,
  Rezultat TEXT(100) COLLATE NOCASE,
  Etalon TEXT(100) COLLATE NOCASE,
  Observatii TEXT(255) COLLATE NOCASE,
  NrCrt INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE TBM2 (
  Numar INTEGER,
  Data DATE,
  Obiect_masurat TEXT(100) COLLATE NOCASE,
  Fabricatie TEXT(100) COLLATE NOCASE,
  Tip TEXT(50) COLLATE NOCASE,
  Serie TEXT(50) COLLATE NOCASE,
  Caracteristici_obiect TEXT(255) COLLATE NOCASE,
  Solicitant TEXT(100) COLLATE NOCASE,
  Metoda_masurare TEXT(255) COLLATE NOCASE,
  Etaloane_folosite TEXT(255) COLLATE NOCASE,
  Valabilitate_etaloane TEXT(100) COLLATE NOCASE,
  Observatii TEXT(255) COLLATE NOCASE,
  Caracteristici TEXT(255) COLLATE NOCASE,
  Valori_masurate TEXT(255) COLLATE NOCASE,
  Rezultat_verificare TEXT(100) COLLATE NOCASE,
  Valabilitate_verificare TEXT(100) COLLATE NOCASE,
  Sef_laborator TEXT(50) COLLATE NOCASE,
  Executant TEXT(50) COLLATE NOCASE,
  Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT
);

CREATE TABLE TBReparatii (
  Id_aparat INTEGER,
  Data DATE,
  Defect TEXT(255) COLLATE NOCASE,
  Nume_reparator TEXT(50) COLLATE NOCASE
);

CREATE TABLE tScheduler (
  Data DATE,
  Cod TEXT(50) COLLATE NOCASE,
  Aparat TEXT(255) COLLATE NOCASE,
  Incadrare TEXT(255) COLLATE NOCASE,
  Dep TEXT(255) COLLATE NOCASE,
  Expira DATE
);

-- ---- Stored queries -------------------------------------------------------------
-- The program drops the last three characters of a stored text (";" CR LF)
-- and appends its own WHERE and ORDER BY, so a text here holds neither, nor
-- a GROUP BY. TAparate keeps its own name, TTipuri is tta, the lookups of
-- Query3 keep theirs; every column is named with its table, so that a bare
-- name appended later ([Domeniu], [Model]) can only mean the TAparate column.
-- LEFT JOINs keep an instrument whose key points nowhere in the register.

CREATE TABLE QueryDefs (
  Name TEXT PRIMARY KEY COLLATE NOCASE,
  SQL TEXT
);

INSERT INTO QueryDefs (Name, SQL) VALUES ('Query3',
'SELECT TAparate.Nr_crt AS [Nr], tta.Denumire AS [Aparat], TAparate.Cod_intern AS [Serie], ' ||
'TAparate.An_fabricatie AS [An fabricatie], tta.Poz_Lista AS [Poz. lista], ' ||
'TAparate.Domeniu AS [Domeniu], TAparate.Clasa_precizie AS [Clasa precizie], ' ||
'TIncadrari.Denumire AS [Incadrare], TDepartamente.Denumire AS [Departament], ' ||
'TUtilizatori.Denumire AS [Utilizator], [TInterval verificare].Denumire AS [Interval verificare], ' ||
'TAparate.Ultima_verificare AS [Verificat], TAparate.Urmatoarea_verificare AS [Expira], ' ||
'[TStare aparat].Denumire AS [Stare aparat], [TFirme constructoare].Denumire AS [Firma constructoare], ' ||
'TAparate.Data_inregistrarii AS [Data inregistrarii], TAparate.Model AS [Model], ' ||
'TAparate.Interval_verificare_etalonare_LO AS [Interval ver. LO]' || char(13) || char(10) ||
'FROM TAparate' ||
' LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat' ||
' LEFT JOIN TIncadrari ON TAparate.Incadrare_aparat = TIncadrari.Incadrare_aparat' ||
' LEFT JOIN TDepartamente ON TAparate.Departament = TDepartamente.Departament' ||
' LEFT JOIN TUtilizatori ON TAparate.Utilizator = TUtilizatori.Utilizator' ||
' LEFT JOIN [TInterval verificare] ON TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare' ||
' LEFT JOIN [TStare aparat] ON TAparate.Stare_aparat = [TStare aparat].Stare' ||
' LEFT JOIN [TFirme constructoare] ON TAparate.Firme_constructoare = [TFirme constructoare].Firme_constructoare' ||
';' || char(13) || char(10));

INSERT INTO QueryDefs (Name, SQL) VALUES ('Query2',
'SELECT TAparate.Nr_crt AS [Nr], tta.Denumire AS [Aparat], TAparate.Cod_intern AS [Serie], ' ||
'TAparate.An_fabricatie AS [An fabricatie], tta.Poz_Lista AS [Poz. lista], ' ||
'TAparate.Domeniu AS [Domeniu], TAparate.Clasa_precizie AS [Clasa precizie], ' ||
'TIncadrari.Denumire AS [Incadrare], TDepartamente.Denumire AS [Departament], ' ||
'TUtilizatori.Denumire AS [Utilizator], [TInterval verificare].Denumire AS [Interval verificare], ' ||
'TAparate.Ultima_verificare AS [Verificat], TAparate.Urmatoarea_verificare AS [Expira], ' ||
'TRezultate.Denumire AS [Rezultat], TAparate.Certificat_nr AS [Certificat], ' ||
'[TMotiv verificare].Denumire AS [Motiv], [TMetoda verificare].Denumire AS [Metoda], ' ||
'[TNorma verificare].Denumire AS [Norma], TAparate.Valoare_verificare AS [Pret], ' ||
've.Denumire AS [Verificat extern], ae.Denumire AS [Etalon], TAparate.Etalon_folosit AS [Etalonat cu], ' ||
'TVerificatori.Denumire AS [Verificator], TReparatori.Denumire AS [Reparator], ' ||
'[TStare aparat].Denumire AS [Stare aparat], [TFirme constructoare].Denumire AS [Firma constructoare], ' ||
'TAparate.Ultima_reparatie AS [Ultima reparatie], TAparate.Defect_reparatie AS [Defect reparatie], ' ||
'TAparate.Data_inregistrarii AS [Data inregistrarii], TClienti.Denumire AS [Client], ' ||
'TAparate.Model AS [Model], TAparate.Interval_verificare_etalonare_LO AS [Interval ver. LO], ' ||
'TAparate.Observatii AS [Observatii]' || char(13) || char(10) ||
'FROM TAparate' ||
' LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat' ||
' LEFT JOIN TIncadrari ON TAparate.Incadrare_aparat = TIncadrari.Incadrare_aparat' ||
' LEFT JOIN TDepartamente ON TAparate.Departament = TDepartamente.Departament' ||
' LEFT JOIN TUtilizatori ON TAparate.Utilizator = TUtilizatori.Utilizator' ||
' LEFT JOIN [TInterval verificare] ON TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare' ||
' LEFT JOIN TRezultate ON TAparate.Rezultat_verificare = TRezultate.Id' ||
' LEFT JOIN [TMotiv verificare] ON TAparate.Motiv_verificare_etalonare = [TMotiv verificare].Motiv_verificare_etalonare' ||
' LEFT JOIN [TMetoda verificare] ON TAparate.Metoda_verificare_etalonare = [TMetoda verificare].Metoda_verificare_etalonare' ||
' LEFT JOIN [TNorma verificare] ON TAparate.Norma_verificare_etalonare = [TNorma verificare].Norma_verificare_etalonare' ||
' LEFT JOIN TEtalon AS ve ON TAparate.Verificat_extern = ve.Id' ||
' LEFT JOIN TEtalon AS ae ON TAparate.Aparat_etalon = ae.Id' ||
' LEFT JOIN TVerificatori ON TAparate.Verificator = TVerificatori.Verificator' ||
' LEFT JOIN TReparatori ON TAparate.Reparator = TReparatori.Reparator' ||
' LEFT JOIN [TStare aparat] ON TAparate.Stare_aparat = [TStare aparat].Stare' ||
' LEFT JOIN [TFirme constructoare] ON TAparate.Firme_constructoare = [TFirme constructoare].Firme_constructoare' ||
' LEFT JOIN TClienti ON TAparate.Client = TClienti.Client' ||
';' || char(13) || char(10));

-- ---- Rows the program relies on -------------------------------------------------

INSERT INTO [TStare aparat] (Stare, Denumire) VALUES
  (1, 'Functional'),
  (2, 'Nefunctional'),
  (3, 'In conservare');

-- Aparat_etalon 1 is an instrument verified for others (income), 2 one of
-- the laboratory's own standards (expense); Verificat_extern "Nu" allows a bulletin.
INSERT INTO TEtalon (Id, Denumire) VALUES
  (1, 'Nu'),
  (2, 'Da');

INSERT INTO TRezultate (Id, Denumire) VALUES
  (1, 'Admis'),
  (2, 'Respins');

-- ---- Starter rows: one in every register the user edits ------------------------

INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Manometru', '2.1.1');
INSERT INTO TIncadrari (Denumire, Autorizatie) VALUES ('Laborator presiune', '123/2024');
INSERT INTO TDepartamente (Denumire) VALUES ('Productie');
INSERT INTO TUtilizatori (Denumire) VALUES ('Atelier mecanic');
INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES ('12 luni', 12);
INSERT INTO [TMotiv verificare] (Denumire) VALUES ('Periodica');
INSERT INTO [TMetoda verificare] (Denumire) VALUES ('Comparare directa');
INSERT INTO [TNorma verificare] (Denumire) VALUES ('NML 3-01-2005');
INSERT INTO TVerificatori (Denumire) VALUES ('Ionescu Ion');
INSERT INTO TReparatori (Denumire) VALUES ('Service intern');
INSERT INTO [TFirme constructoare] (Denumire) VALUES ('Metrotest SA');
INSERT INTO TClienti (Denumire) VALUES ('Client intern');

INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie,
  Incadrare_aparat, Departament, Utilizator, Interval_verificare_etalonare,
  Ultima_verificare, Urmatoarea_verificare, Rezultat_verificare, Certificat_nr,
  Motiv_verificare_etalonare, Metoda_verificare_etalonare, Norma_verificare_etalonare,
  Valoare_verificare, Verificat_extern, Aparat_etalon, Etalon_folosit, Verificator,
  Reparator, Stare_aparat, Firme_constructoare, Ultima_reparatie, Defect_reparatie,
  Data_inregistrarii, Client, Model, Interval_verificare_etalonare_LO, Observatii)
VALUES (1, 'M-0001', 2020, '0-10 bar', '1,6',
  1, 1, 1, 1,
  '2024-01-15', '2025-01-15', 1, '1/2024',
  1, 1, 1,
  100, 1, 1, 'Manometru etalon 0-16 bar', 1,
  1, 1, 1, '2023-11-20', 'Garnitura inlocuita',
  '2020-06-01', 1, 'MB-100', '12 luni', 'Aparat de exemplu');
