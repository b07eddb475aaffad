// Recordsets: moving, reading fields, finding, and changing rows through a
// recordset opened on a table.
#include "daofixture.h"

using dao::Error;
using dao::Recordset;

TEST_F(DaoTest, MovingThroughASnapshot) {
    auto rs = db->openRecordset(QStringLiteral("select Cod_intern from TAparate order by Nr_crt"));
    // The row count is known right after opening, before any move; everything below depends on
    // exactly these three rows in Nr_crt order.
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_FALSE(rs->bof());
    EXPECT_FALSE(rs->eof());
    QStringList seen;
    // Reads column 0 of each row until eof() turns true after moveNext passes the third row.
    for (; !rs->eof(); rs->moveNext()) seen << rs->field(0).text();
    EXPECT_EQ(seen, (QStringList{"A-100", "B-200", "C-300"}));
    EXPECT_THROW(rs->field(0).value(), Error);   // no current record at EOF
    rs->moveNext();                              // stays at EOF
    EXPECT_TRUE(rs->eof());
    rs->moveLast();
    // absolutePosition is zero-based: the last of three rows gives 2.
    EXPECT_EQ(rs->absolutePosition(), 2);
    rs->movePrevious();
    rs->movePrevious();
    EXPECT_EQ(rs->field(0).text(), QStringLiteral("A-100"));
    // A move before the first row sets bof() and gives position -1, meaning no current row.
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    rs->moveFirst();
    // valueAt reads by row and then column: row 1 of the single column is the second row, B-200.
    EXPECT_EQ(rs->valueAt(1, 0), QVariant(QStringLiteral("B-200")));

    // TBVM holds no rows in this database, so the recordset opens with both bof() and eof() set.
    auto empty = db->openRecordset(QStringLiteral("select * from TBVM"));
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    // On an empty recordset moveFirst and moveLast do not throw; they leave it at EOF.
    empty->moveFirst();
    empty->moveLast();
    EXPECT_TRUE(empty->eof());
    // The field list comes from the columns even when there are no rows.
    EXPECT_EQ(empty->fieldCount(), 6);
    // A valid column name still throws here, because there is no current row to read.
    EXPECT_THROW(empty->field(QStringLiteral("Numar")).text(), Error);
}

TEST_F(DaoTest, FieldsReadBackWithTheirTypesNamesAndSizes) {
    // The #...# literals give Data a date alone and Expira a date with a time; Aparat is left
    // NULL.
    db->execute(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat, Expira) VALUES "
                               "(#3/15/2024#, 'A-100', NULL, #3/15/2024 8:30:00#)"));
    db->execute(QStringLiteral("UPDATE TAparate SET Valoare_verificare = 12.5 WHERE Nr_crt = 2"));
    // A bare table name, in any case, opens the table itself.
    auto rs = db->openRecordset(QStringLiteral("tscheduler"));
    // fieldNames keeps the schema's spelling, not the case used to open the table.
    EXPECT_EQ(rs->fieldNames(), (QStringList{"Data", "Cod", "Aparat", "Expira"}));
    // Lookup by name ignores case; a date without a time reads as QDate, and one with a time reads
    // as QDateTime.
    EXPECT_EQ(rs->field(QStringLiteral("DATA")).value(), QVariant(QDate(2024, 3, 15)));
    EXPECT_EQ(rs->field(QStringLiteral("expira")).value(), QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30))));
    // text() of a date uses the dd.MM.yyyy form.
    EXPECT_EQ(rs->field(QStringLiteral("Data")).text(), QStringLiteral("15.03.2024"));
    EXPECT_TRUE(rs->field(QStringLiteral("Aparat")).isNull());
    EXPECT_EQ(rs->field(QStringLiteral("Aparat")).text(), QString());
    // An unknown name throws at lookup, before any value is read.
    EXPECT_THROW(rs->field(QStringLiteral("Nimic")), Error);
    // A name qualified by its table or alias finds the column of that name.
    auto joined = db->openRecordset(QStringLiteral(
        "select tta.Denumire, [TInterval verificare].[Numar luni] from (TAparate left join TTipuri as tta on "
        "TAparate.Tip_aparat = tta.Tip_aparat) left join [TInterval verificare] on "
        "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare"));
    // The alias qualifier and the column name are matched without regard to case.
    EXPECT_EQ(joined->field(QStringLiteral("tta.denumire")).text(), QStringLiteral("Manometru"));
    EXPECT_EQ(joined->field(QStringLiteral("[TInterval verificare].[Numar luni]")).value(), QVariant(12));
    // A correct qualifier with a column the table lacks still throws.
    EXPECT_THROW(joined->field(QStringLiteral("tta.Nimic")), Error);
    // Index 9 is past the four fields of tScheduler.
    EXPECT_THROW(rs->field(9), Error);

    // One check: open source (a table name or a SELECT), look up field, expect its declared size.
    struct Size {
        const char* source;
        const char* field;
        int size;
    };
    // A size follows a column through an alias ("tip" finds Tip). An integer column, a TEXT
    // without a width and a computed expression give 0.
    const Size sizes[] = {
        {"TTipuri", "Denumire", 50},
        {"TAparate", "Observatii", 0},   // TEXT without a size
        {"TAparate", "Nr_crt", 0},
        {"select Denumire as Tip, Poz_Lista from TTipuri", "tip", 50},
        {"select Denumire & '#' & Poz_Lista as Eticheta from TTipuri", "Eticheta", 0},
    };
    for (const Size& s : sizes) {
        auto r = db->openRecordset(QString::fromUtf8(s.source));
        // The streamed source and field name tell which case failed.
        EXPECT_EQ(r->field(QString::fromUtf8(s.field)).size(), s.size) << s.source << " " << s.field;
    }

    // Row 2 is the row whose Valoare_verificare the UPDATE above set to 12.5.
    auto numbers = db->openRecordset(QStringLiteral("select Nr_crt, Valoare_verificare, An_fabricatie, "
                                                    "max(Ultima_verificare) as M from TAparate where Nr_crt = 2"));
    // An integer column reads back as a plain Int variant.
    EXPECT_EQ(numbers->field(0).value().typeId(), QMetaType::Int);
    // text() of a fractional number uses a comma: 12.5 gives "12,5".
    EXPECT_EQ(numbers->field(1).text(), QStringLiteral("12,5"));
    EXPECT_EQ(numbers->field(2).value(), QVariant(2005));
    // An expression that gives a stored date reads back as a date too.
    EXPECT_EQ(numbers->field(QStringLiteral("m")).value(), QVariant(QDate(2023, 8, 31)));
}

// findFirst and findNext with a predicate, and findFirst by field and value; a miss sets noMatch
// and leaves the cursor where it was.
TEST_F(DaoTest, FindFirstPositionsOnTheMatchOrStaysPut) {
    auto rs = db->openRecordset(QStringLiteral("TAparate"));
    // Starting on the last row shows that findFirst searches from the top, not from the current
    // row.
    rs->moveLast();
    // The predicate gets the recordset positioned on each candidate row in turn.
    EXPECT_TRUE(rs->findFirst([](const Recordset& r) { return r.field(QStringLiteral("Tip_aparat")).value() == 1; }));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QStringLiteral("A-100"));
    // findNext starts after A-100, passes over B-200 and stops on C-300.
    EXPECT_TRUE(rs->findNext([](const Recordset& r) { return r.field(QStringLiteral("Tip_aparat")).value() == 1; }));
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QStringLiteral("C-300"));
    // No later row has type 1: the call returns false, noMatch turns true and the cursor stays on
    // C-300.
    EXPECT_FALSE(rs->findNext([](const Recordset& r) { return r.field(QStringLiteral("Tip_aparat")).value() == 1; }));
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QStringLiteral("C-300"));

    // By field and value, the way the engine compared.
    struct Case {
        const char* field;
        QVariant value;
        bool found;
        const char* serie;
    };
    // Text is compared without case; the string "50" matches a numeric column; an invalid QVariant
    // finds the row whose date is NULL; Z-999 finds nothing.
    const Case cases[] = {
        {"cod_intern", QStringLiteral("b-200"), true, "B-200"},
        {"Ultima_verificare", QDate(2023, 1, 31), true, "A-100"},
        {"Valoare_verificare", QStringLiteral("50"), true, "B-200"},
        {"Ultima_verificare", QVariant(), true, "C-300"},
        {"Cod_intern", QStringLiteral("Z-999"), false, "B-200"},
    };
    // Starting on B-200 shows two things: a hit on A-100 proves the search starts at the first
    // row, and a miss leaves the cursor on B-200.
    rs->moveFirst();
    rs->moveNext();
    for (const Case& c : cases) {
        EXPECT_EQ(rs->findFirst(QString::fromUtf8(c.field), c.value), c.found) << c.field;
        EXPECT_EQ(rs->noMatch(), !c.found);
        if (c.found) {
            EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QString::fromUtf8(c.serie)) << c.field;
        }
        // Each case starts again from the second row (zero-based position 1).
        rs->setAbsolutePosition(1);
    }
}

TEST_F(DaoTest, AddNewUpdateAndLastModified) {
    // A bracketed name with a space opens the table itself, so it can be changed.
    auto rs = db->openRecordset(QStringLiteral("[TInterval verificare]"));
    ASSERT_TRUE(rs->updatable());
    rs->moveFirst();
    rs->addNew();
    EXPECT_TRUE(rs->editing());
    // Fields can be set by index or by name in any case; the text "24" is converted for the
    // integer column.
    rs->setValue(1, QStringLiteral("24 luni"));
    rs->setValue(QStringLiteral("numar luni"), QStringLiteral("24"));
    // The converted integer 24 is read back, not the given string.
    EXPECT_EQ(rs->field(QStringLiteral("Numar luni")).value(), QVariant(24));   // the buffer while editing
    rs->update();
    EXPECT_FALSE(rs->editing());
    // lastModified gives a value that setBookmark accepts; here it equals the new key 3, as field
    // 0 shows below.
    EXPECT_EQ(rs->lastModified(), 3);
    EXPECT_EQ(rs->recordCount(), 3);
    // After an update from addNew, the cursor stays on the row that was current before: the first
    // row, "12 luni".
    EXPECT_EQ(rs->field(1).text(), QStringLiteral("12 luni"));   // still on the row it was on
    rs->setBookmark(rs->lastModified());
    EXPECT_EQ(rs->field(0).value(), QVariant(3));
    EXPECT_EQ(rs->field(2).value(), QVariant(24));

    rs->moveFirst();
    rs->edit();
    rs->setValue(QStringLiteral("Denumire"), QStringLiteral("1 an"));
    rs->update();
    // After an edit, lastModified points at the edited row, key 1.
    EXPECT_EQ(rs->lastModified(), 1);
    EXPECT_EQ(rs->field(1).text(), QStringLiteral("1 an"));
    // A separate query checks the stored row. Under TARVEX, '1 AN' finds '1 an', and Numar luni
    // keeps its 12.
    EXPECT_EQ(db->scalar(QStringLiteral("select [numar luni] from [tinterval verificare] where denumire='1 AN' collate TARVEX")),
              QVariant(12));

    // A move drops an edit that was not updated.
    rs->edit();
    rs->setValue(1, QStringLiteral("pierdut"));
    rs->moveNext();
    // A count of 0 shows that the pending edit was dropped by moveNext, not saved.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from [tinterval verificare] where denumire='pierdut' collate TARVEX")),
              QVariant(0));

    // Not without AddNew or Edit; not on a query.
    EXPECT_THROW(rs->update(), Error);
    EXPECT_THROW(rs->setValue(1, QStringLiteral("x")), Error);
    // A recordset opened from a SELECT cannot be changed: edit and remove throw.
    auto query = db->openRecordset(QStringLiteral("select * from TTipuri"));
    EXPECT_THROW(query->edit(), Error);
    EXPECT_THROW(query->remove(), Error);
}

TEST_F(DaoTest, SetValueConvertsAsTheEngineDidOrRefuses) {
    struct Case {
        // stored holds what the field reads back after update. An invalid value means setValue
        // refuses the input, except an empty string, which clears the field.
        const char* field;
        QVariant given;
        QVariant stored;   // invalid: refused
    };
    // Date text in dd.MM.yyyy or ISO form and a QDateTime at midnight all store the date; 31.02
    // and words are refused; " 2001 " is trimmed; comma or dot decimals both work; 2.5 rounds to
    // 2, 3.5 to 4; Cod_intern takes 50 characters but not 51.
    const Case cases[] = {
        {"Ultima_verificare", QStringLiteral("15.03.2024"), QDate(2024, 3, 15)},
        {"Ultima_verificare", QStringLiteral("2024-03-15"), QDate(2024, 3, 15)},
        {"Ultima_verificare", QDateTime(QDate(2024, 3, 15), QTime(0, 0)), QDate(2024, 3, 15)},
        {"Ultima_verificare", QStringLiteral(""), QVariant()},
        {"Ultima_verificare", QStringLiteral("31.02.2024"), QVariant()},
        {"Ultima_verificare", QStringLiteral("mâine"), QVariant()},
        {"An_fabricatie", QStringLiteral(" 2001 "), 2001},
        {"Valoare_verificare", QStringLiteral("12,5"), 12.5},
        {"Valoare_verificare", QStringLiteral("12.5"), 12.5},
        {"Valoare_verificare", QStringLiteral("doisprezece"), QVariant()},
        {"Stare_aparat", QStringLiteral("2,5"), 2},   // whole numbers round half to even
        {"Stare_aparat", 3.5, 4},
        {"Cod_intern", QString(50, u'x'), QString(50, u'x')},
        {"Cod_intern", QString(51, u'x'), QVariant()},
        {"Observatii", QString(500, u'y'), QString(500, u'y')},
    };
    for (const Case& c : cases) {
        // A fresh recordset per case starts on the first row, the one the read-back selects as
        // Nr_crt = 1. No edit is carried over from a refused case.
        auto rs = db->openRecordset(QStringLiteral("TAparate"));
        rs->edit();
        // Example: "" for Ultima_verificare has an invalid stored value but is not refused; it is
        // expected to read back as NULL.
        const bool refused = !c.stored.isValid() && !(c.given.typeId() == QMetaType::QString &&
                                                      c.given.toString().isEmpty());
        if (refused) {
            // A refusal must throw an Error whose detail names the field.
            try {
                rs->setValue(QString::fromUtf8(c.field), c.given);
                ADD_FAILURE() << "accepted " << c.given.toString().toStdString() << " for " << c.field;
            } catch (const Error& e) {
                EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.field))) << e.what();
            }
            // A refused case never calls update, so nothing of it is written.
            continue;
        }
        rs->setValue(QString::fromUtf8(c.field), c.given);
        rs->update();
        // A new query reads what was stored, not the edit buffer.
        auto back = db->openRecordset(QStringLiteral("select ") + QString::fromUtf8(c.field) +
                                      QStringLiteral(" from TAparate where Nr_crt = 1"));
        EXPECT_EQ(back->field(0).value(), c.stored) << c.field << " " << c.given.toString().toStdString();
    }
    // Nothing refused was written.
    auto row = db->openRecordset(QStringLiteral("select Cod_intern from TAparate where Nr_crt = 1"));
    // Cod_intern keeps the 50-character value: the 51-character case that came after it wrote
    // nothing.
    EXPECT_EQ(row->field(0).text(), QString(50, u'x'));
}

TEST_F(DaoTest, RemoveDeletesTheCurrentRowAndMoveNextGoesOn) {
    auto rs = db->openRecordset(QStringLiteral("TAparate"));
    rs->moveNext();   // B-200
    // Once the current row is deleted there is no current record, so reading it throws.
    rs->remove();
    EXPECT_THROW(rs->field(0).value(), Error);
    // The count drops right away.
    EXPECT_EQ(rs->recordCount(), 2);
    // moveNext from the deleted row reaches the row that followed it, C-300.
    rs->moveNext();
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QStringLiteral("C-300"));
    rs->remove();
    rs->moveNext();
    // Deleting the last row and then moving forward ends at EOF.
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(count(QStringLiteral("TAparate")), 1);
}

TEST_F(DaoTest, AnAutoNumberIsNeverGivenAgain) {
    // Through SQL: the highest number deleted, then a new row.
    db->execute(QStringLiteral("DELETE * FROM TAparate WHERE Nr_crt = 3"));
    db->execute(QStringLiteral("INSERT INTO TAparate (Cod_intern) VALUES ('D-400')"));
    EXPECT_EQ(db->lastInsertId(), 4);
    // Through a table recordset, also after closing and reopening.
    {
        // The scope closes this recordset before the database is reopened; it deletes D-400, key
        // 4.
        auto rs = db->openRecordset(QStringLiteral("TAparate"));
        rs->moveLast();
        rs->remove();
    }
    reopen();
    auto rs = db->openRecordset(QStringLiteral("taparate"));
    rs->addNew();
    rs->setValue(QStringLiteral("Cod_intern"), QStringLiteral("E-500"));
    rs->update();
    // After reopening, the next key is 5: neither 3 nor 4 is given again.
    EXPECT_EQ(rs->lastModified(), 5);
    EXPECT_EQ(db->scalar(QStringLiteral("select max(nr_crt) from taparate")), QVariant(5));
}

TEST_F(DaoTest, AFailedUpdateWritesNothingAndKeepsTheBuffer) {
    // Cod is UNIQUE under NOCASE, so 'x' clashes with the stored 'X'.
    db->execute(QStringLiteral("CREATE TABLE TStrict (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "Denumire TEXT(50) COLLATE NOCASE NOT NULL, Cod TEXT(10) COLLATE NOCASE UNIQUE)"));
    db->execute(QStringLiteral("INSERT INTO TStrict (Denumire, Cod) VALUES ('a', 'X')"));
    auto rs = db->openRecordset(QStringLiteral("TStrict"));
    rs->addNew();
    rs->setValue(QStringLiteral("Cod"), QStringLiteral("x"));   // the same code in another case
    rs->setValue(QStringLiteral("Denumire"), QStringLiteral("b"));
    // The update fails on that clash, yet the recordset stays in addNew with its buffer, and no
    // row is added.
    EXPECT_THROW(rs->update(), Error);
    EXPECT_TRUE(rs->editing());
    EXPECT_EQ(rs->recordCount(), 1);
    // Only Cod changes; Denumire 'b' is still in the buffer, so this update succeeds.
    rs->setValue(QStringLiteral("Cod"), QStringLiteral("Y"));
    rs->update();
    EXPECT_EQ(count(QStringLiteral("TStrict")), 2);

    // A recordset outliving its database's connection refuses changes.
    db->close();
    // After close, the rows already read can still be visited and read, but edit throws.
    rs->moveFirst();
    EXPECT_EQ(rs->field(QStringLiteral("Cod")).text(), QStringLiteral("X"));   // the snapshot stays readable
    EXPECT_THROW(rs->edit(), Error);
}

TEST_F(DaoTest, ATableRecordsetOnOneKeyHoldsThatRowOnlyAndChangesOnlyIt) {
    struct Case {
        const char* table;
        const char* column;
        QVariant value;
        // A value given as an invalid QVariant matches no row.
        QStringList keys;   // Nr_crt / key of the rows held, in key order
    };
    // Bracketed names in another case; missing or NULL keys give no rows; text is matched without
    // case; a non-unique column gives several rows in key order.
    const Case cases[] = {
        {"TAparate", "Nr_crt", 2, {"2"}},
        {"[taparate]", "[NR_CRT]", 2, {"2"}},
        {"TAparate", "Nr_crt", 99, {}},
        {"TAparate", "Nr_crt", QVariant(), {}},
        {"TAparate", "Cod_intern", QStringLiteral("c-300"), {"3"}},   // text without regard to case
        {"TAparate", "Tip_aparat", 1, {"1", "3"}},
        {"TInterval verificare", "Denumire", QStringLiteral("6 luni"), {"2"}},
    };
    for (const Case& c : cases) {
        // The recordset can be changed even when it holds no row.
        auto rs = db->openTableRows(QString::fromLatin1(c.table), QString::fromLatin1(c.column), c.value);
        EXPECT_TRUE(rs->updatable()) << c.table << " " << c.column;
        QStringList keys;
        // Column 0 of each of these tables is its key.
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) keys << rs->field(0).text();
        EXPECT_EQ(keys, c.keys) << c.table << " " << c.column << " " << c.value.toString().toStdString();
    }

    // An edit writes that row and no other; the row read back is the stored one.
    const auto before = [&] {
        QStringList rows;
        auto all = db->openRecordset(QStringLiteral("select * from TAparate order by Nr_crt"));
        for (; !all->eof(); all->moveNext()) {
            QStringList cells;
            for (int i = 0; i < all->fieldCount(); ++i) cells << all->field(i).text();
            rows << cells.join(u'|');
        }
        return rows;
    };
    const QStringList start = before();
    auto rs = db->openTableRows(QStringLiteral("TAparate"), QStringLiteral("Nr_crt"), 2);
    rs->edit();
    rs->setValue(QStringLiteral("Cod_intern"), QStringLiteral("O'Brien"));
    // An empty QString stores NULL, as the check below confirms.
    rs->setValue(QStringLiteral("Ultima_verificare"), QString());
    rs->update();
    EXPECT_EQ(rs->lastModified(), 2);
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).text(), QStringLiteral("O'Brien"));
    const QStringList after = before();
    ASSERT_EQ(after.size(), start.size());
    // Rows 1 and 3 are unchanged; only row 2 differs.
    EXPECT_EQ(after[0], start[0]);
    EXPECT_EQ(after[2], start[2]);
    EXPECT_NE(after[1], start[1]);
    EXPECT_TRUE(db->scalar(QStringLiteral("select Ultima_verificare from TAparate where Nr_crt = 2")).isNull());

    // A row added through an empty one gets a new key and joins it.
    auto none = db->openTableRows(QStringLiteral("TAparate"), QStringLiteral("Nr_crt"), 99);
    none->addNew();
    none->setValue(QStringLiteral("Cod_intern"), QStringLiteral("D-400"));
    none->update();
    EXPECT_EQ(none->lastModified(), 4);
    EXPECT_EQ(none->recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("TAparate")), 4);

    // A row another connection deleted meanwhile is not silently recreated.
    auto gone = db->openTableRows(QStringLiteral("TAparate"), QStringLiteral("Nr_crt"), 3);
    // A second connection deletes row 3 after this recordset has read it.
    dao::Database::open(dbPath)->execute(QStringLiteral("DELETE FROM TAparate WHERE Nr_crt = 3"));
    gone->edit();
    gone->setValue(QStringLiteral("Cod_intern"), QStringLiteral("C-301"));
    // The update throws rather than inserting row 3 again, so the count stays at 3.
    EXPECT_THROW(gone->update(), Error);
    EXPECT_EQ(count(QStringLiteral("TAparate")), 3);

    // Names the schema does not have are refused.
    EXPECT_THROW(db->openTableRows(QStringLiteral("TNimic"), QStringLiteral("Id"), 1), Error);
    EXPECT_THROW(db->openTableRows(QStringLiteral("TAparate"), QStringLiteral("Nimic"), 1), Error);
    EXPECT_THROW(db->openTableRows(QStringLiteral("TAparate"), QStringLiteral("Nr_crt] = 1 OR [Nr_crt"), 1), Error);
    EXPECT_THROW(db->openTableRows(QStringLiteral("Query3"), QStringLiteral("Nr_crt"), 1), Error);
}
