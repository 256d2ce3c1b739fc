// Row names in project files: saved in a table of their own, read back and
// applied by box and port; files without the table open as before.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "devices/catalogue.h"
#include "storage/project_db.h"
#include "timeline/model.h"
#include "timeline/project.h"
#include "project_rows.h"

using namespace hd;

namespace {





// Runs statements on a file; false with a warning on the first that fails.
bool run_sql(const QString &path, const QStringList &sql)
{
    bool ok = false;
    {
        // The connection gets a name of its own so it leaves the default connection alone.
        // Everything that uses it lives in this inner scope, so no handle to it is left when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
        db.setDatabaseName(path);
        if (db.open()) {
            ok = true;
            QSqlQuery q(db);
            for (const QString &s : sql) {
                // The loop stops at the first statement that fails, so the statements after it are
                // not run, and ok turns false so the caller's QVERIFY fails.
                if (!q.exec(s)) {
                    qWarning() << s << q.lastError().text();
                    ok = false;
                    break;
                }
            }
        }
        db.close();
    }
    // This runs after db has gone out of scope. Removing a connection while a QSqlDatabase copy of
    // it still exists makes Qt warn that the connection is still in use.
    QSqlDatabase::removeDatabase("edit");
    return ok;
}

// First column of every row a query returns.
QStringList query(const QString &path, const QString &sql)
{
    QStringList out;
    {
        // The name differs from run_sql's "edit", so the two helpers never share a connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // A failed query adds one marked entry instead of giving an empty list, so a failing
            // QCOMPARE prints the SQL error. q.next() then returns false and nothing else is
            // added.
            if (!q.exec(sql))
                out << "<error: " + q.lastError().text() + ">";
            while (q.next())
                out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("inspect");
    return out;
}

// It holds both kinds of quote, a semicolon and an SQL comment marker, so the round trip shows
// that a name comes back exactly, character for character.
const QString kQuotes = QStringLiteral("Pump 'a' \"b\"; drop table Device;--");
// The emoji lies outside the BMP, so in a QString it takes two UTF-16 units.
const QString kUnicode = QStringLiteral("Вентилятор ☃ 前 🌈");  // Cyrillic, a symbol, CJK and an emoji

}  // namespace

// Each slot works on the single Project member, and init() resets its tables, rows and colors
// before every slot. The helpers take the project's read or write lock around each access to its
// model or tables.
class TstRowNames : public QObject {
    Q_OBJECT
    Project project;
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    // The row is filled through test::put_row, then its name is set under the write lock. An empty
    // name leaves the row unnamed. kind defaults to 4, the kind every non-keyboard row here uses.
    void set_row(int r, int box, int port, int type, int leds, const QString &name = QString(), int kind = 4)
    {
        test::put_row(project, r, box, port, type, leds, kind);
        WriteLock lock(project.guard());
        model().rows[r].name = name.toStdString();
    }
    void set_rows(int n) { test::put_row_count(project, n); }

    QString name_of(int r)
    {
        ReadLock lock(project.guard());
        return QString::fromStdString(model().rows[r].name);
    }

    // Stores block i of row r and raises block_count to cover it. For example, i = 1 on a row with
    // no blocks gives a count of 2, which a_file_without_names_opens_unnamed checks after the
    // open.
    void put_block(int r, int i, int x1, int x2)
    {
        WriteLock lock(project.guard());
        tables().block_x1[r][i] = x1;
        tables().block_x2[r][i] = x2;
        tables().block_count[r] = std::max(tables().block_count[r], i + 1);
    }

    // Every file the tests write goes into this one folder, which is deleted together with the
    // test object.
    QTemporaryDir dir;

    // Three rows of the same type on box 2, plus the keyboard row.
    void make_rows()
    {
        set_rows(4);
        set_row(0, 2, 0, 17, 54, kQuotes);
        set_row(1, 2, 2, 17, 54);  // unnamed
        set_row(2, 2, 4, 17, 54, kUnicode);
        // The keyboard row is saved as box 16, port 0. It shares the port number with port 0 of
        // any box but has an address of its own.
        set_row(3, kKeyboardBox, kKeyboardPort, kKeyboardType, kKeyboardLeds, QStringLiteral("Desk"), kKeyboardKind);
        // Row 0 gets one block at index 1, with x from 5 to 55, so a test can check that blocks
        // survive whatever happens to the names.
        put_block(0, 1, 5, 55);
    }

    // What an open does after the file was read: a blank timeline with the
    // current rows, then the file applied.
    void blank_names()
    {
        WriteLock lock(project.guard());
        // The row count is carried across reset(), because the file is applied onto rows that
        // already exist.
        const int rows = tables().device_row_count;
        tables().reset();
        tables().device_row_count = rows;
        model().clear_colors();
        // Each name gets a marker instead of being cleared, so a test can tell a name the open
        // reset from one it left as it was.
        for (RowRecord &r : model().rows)
            r.name = "left over";
    }

private slots:
    // Runs before each test slot: tables, rows and colors are cleared and zoom is set to 1, so no
    // slot sees rows or names left by another.
    void init()
    {
        WriteLock lock(project.guard());
        tables().reset();
        model().reset_rows();
        model().clear_colors();
        model().zoom = 1;
    }

    void names_round_trip_through_the_file()
    {
        make_rows();
        const QString path = dir.filePath("names.db");
        QString error;
        QVERIFY2(save_project(project, path, &error), qPrintable(error));

        // Stored apart: the Device table has its usual seven columns.
        QCOMPARE(query(path, "select count(*) from pragma_table_info('Device')"), QStringList{"7"});
        // Only named rows get an entry, so row 1 is missing here. Each entry carries its box and
        // port as well as its row number.
        QCOMPARE(query(path, "select Row || '|' || Box || '|' || Port from RowName order by Row"),
                 (QStringList{"0|2|0", "2|2|4", "3|16|0"}));
        QCOMPARE(query(path, "select Name from RowName order by Row"), (QStringList{kQuotes, kUnicode, "Desk"}));
        // The value is stored with SQLite's text type, not as a blob.
        QCOMPARE(query(path, "select typeof(Name) from RowName where Row=2"), QStringList{"text"});

        // The names are overwritten before the read, so any name compared below can only have come
        // from the file.
        blank_names();
        ProjectData data;
        QVERIFY2(read_project(path, data, &error), qPrintable(error));
        QVERIFY2(data.problems.isEmpty(), qPrintable(data.problems.join('\n')));
        QCOMPARE(int(data.rows.size()), 4);
        QCOMPARE(data.rows[0].name, kQuotes);
        // An unnamed row reads back as an empty string.
        QCOMPARE(data.rows[1].name, QString());
        QCOMPARE(data.rows[2].name, kUnicode);
        QCOMPARE(data.rows[3].name, QString("Desk"));

        QStringList problems;
        // apply_project returns the numbers of the rows it loaded, and all four rows are expected
        // here.
        QCOMPARE(apply_project(project, data, &problems), (std::vector<int>{0, 1, 2, 3}));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(name_of(0), kQuotes);
        QCOMPARE(name_of(1), QString());  // what was there before the open is gone
        QCOMPARE(name_of(2), kUnicode);
        QCOMPARE(name_of(3), QString("Desk"));
        QCOMPARE(tables().block_x2[0][1], 55);  // the blocks came along as before
    }

    void names_follow_box_and_port_not_the_row_number()
    {
        make_rows();
        const QString path = dir.filePath("moved.db");
        QVERIFY(save_project(project, path));
        // The same ports in another order, as another set-up builds them.
        set_row(0, 2, 4, 17, 54);
        set_row(1, 2, 0, 17, 54);
        set_row(2, 2, 2, 17, 54);
        blank_names();
        QCOMPARE(open_project(project, path), (std::vector<int>{0, 1, 2, 3}));
        QCOMPARE(name_of(0), kUnicode);
        QCOMPARE(name_of(1), kQuotes);
        // Port 2 had no name in the file, so row 2 must end up empty: neither the left-over marker
        // nor another port's name.
        QCOMPARE(name_of(2), QString());
    }

    void a_file_without_names_opens_unnamed()
    {
        make_rows();
        const QString path = dir.filePath("old.db");
        QVERIFY(save_project(project, path));
        // As an older version wrote it: no RowName table at all.
        QVERIFY(run_sql(path, {"drop table RowName"}));
        // Confirms the table is really gone before the open is tried.
        QCOMPARE(query(path, "select count(*) from sqlite_master where name='RowName'"), QStringList{"0"});

        blank_names();
        QString error;
        QStringList problems;
        QCOMPARE(open_project(project, path, &error, &problems), (std::vector<int>{0, 1, 2, 3}));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // Every row opens unnamed, and the markers set by blank_names are cleared as well.
        for (int r = 0; r < 4; ++r)
            QCOMPARE(name_of(r), QString());
        // Row 0's block at index 1 gives a count of 2, so blocks are still read when there is no
        // names table.
        QCOMPARE(tables().block_count[0], 2);
    }

    void a_name_of_a_port_no_longer_there_is_dropped()
    {
        make_rows();
        const QString path = dir.filePath("gone.db");
        QVERIFY(save_project(project, path));
        // Box 2 port 4 is no longer in the set-up: its row and name go.
        set_rows(3);
        set_row(2, 5, 1, 1, 12);
        blank_names();
        QString error;
        QStringList problems;
        // Only rows 0 and 1 match an address in the file, so only those two are loaded.
        QCOMPARE(open_project(project, path, &error, &problems), (std::vector<int>{0, 1}));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(name_of(0), kQuotes);
        QCOMPARE(name_of(1), QString());
        QCOMPARE(name_of(2), QString());  // another port, never given the dropped name
        // Exactly one problem line names the dropped port by box and port.
        QVERIFY2(problems.filter("box 2, port 4): not in the current set-up").size() == 1, qPrintable(problems.join('\n')));
    }

    void a_name_without_its_row_in_the_file_is_dropped()
    {
        make_rows();
        const QString path = dir.filePath("stray.db");
        QVERIFY(save_project(project, path));
        // This entry has row 9, box 7 and port 1, none of which the file's rows hold. The problem
        // text must show the name exactly as stored, '%2' included.
        QVERIFY(run_sql(path, {"insert into RowName values(9, 7, 1, 'Nowhere %2')"}));
        ProjectData data;
        QString error;
        QVERIFY2(read_project(path, data, &error), qPrintable(error));
        // The stray entry adds no row, and the names of the real rows still load.
        QCOMPARE(int(data.rows.size()), 4);
        QCOMPARE(data.rows[0].name, kQuotes);
        // The stray entry is reported as one problem, with the name in quotes and its box and
        // port.
        QCOMPARE(data.problems.size(), 1);
        QVERIFY2(data.problems[0].contains("\"Nowhere %2\" (box 7, port 1)"),
                 qPrintable(data.problems[0]));
    }

    // Each data row damages the RowName table after a good save. problem is a piece of the one
    // expected problem line, and name0 is row 0's name after the open.
    void damaged_name_entries_cost_only_the_names_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("problem");  // part of the one problem line; empty: none
        QTest::addColumn<QString>("name0");    // what row 0 (box 2, port 0) ends up with
        // With no Name column the whole table is unreadable. This gives one problem, and row 0 is
        // left without a name.
        QTest::newRow("table without a Name column")
            << QStringList{"drop table RowName", "create table RowName(Row int, Box int, Port int)"}
            << "row names not read" << "";
        // Each bad entry costs only its own name and adds one problem line that says why.
        QTest::newRow("box out of range") << QStringList{"delete from RowName", "insert into RowName values(0, 99, 0, 'X')"}
                                          << "the box is not 0..15" << "";
        QTest::newRow("port out of range") << QStringList{"delete from RowName", "insert into RowName values(0, 2, 5, 'X')"}
                                           << "the port is not 0..4" << "";
        // Text where a box number belongs is reported as a problem, and row 0 stays unnamed.
        QTest::newRow("box as text") << QStringList{"delete from RowName", "insert into RowName values(0, 'two', 0, 'X')"}
                                     << "the box is not" << "";
        // A blob in the Name column is reported, and no name is taken from it.
        QTest::newRow("name as a blob") << QStringList{"delete from RowName", "insert into RowName values(0, 2, 0, x'4142')"}
                                        << "the name is not text" << "";
        // A NULL or all-blank name means no name: no problem is reported and row 0 stays unnamed.
        QTest::newRow("null name") << QStringList{"delete from RowName", "insert into RowName values(0, 2, 0, NULL)"}
                                   << "" << "";
        QTest::newRow("blank name") << QStringList{"delete from RowName", "insert into RowName values(0, 2, 0, '  ')"}
                                    << "" << "";
        // The name still reaches row 0 through box 2 and port 0 alone, without a row number.
        QTest::newRow("row number missing") << QStringList{"delete from RowName", "insert into RowName values(NULL, 2, 0, 'Kept')"}
                                            << "" << "Kept";
        // Leading blanks are trimmed, the line break becomes a space, and the name is cut to 40
        // characters: "Left fan " is 9 characters, plus 31 x's makes 40.
        QTest::newRow("long name with a line break")
            << QStringList{"delete from RowName",
                           "insert into RowName values(0, 2, 0, '  Left' || char(10) || 'fan " + QString(300, 'x') + "')"}
            << "" << "Left fan " + QString(31, 'x');
        // Two entries name box 2 port 0. The entry whose row is 0, the row the file holds for that
        // port, wins, even though it is inserted second.
        QTest::newRow("two names for one port, the row's own first")
            << QStringList{"delete from RowName", "insert into RowName values(5, 2, 0, 'Other')",
                           "insert into RowName values(0, 2, 0, 'Own')"}
            << "" << "Own";
        // A view with only a Row column counts as no names table: no problem is reported and no
        // name is set.
        QTest::newRow("name table is a view")
            << QStringList{"drop table RowName", "create view RowName as select 1 as Row"} << "" << "";
    }
    void damaged_name_entries_cost_only_the_names()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, problem);
        QFETCH(QString, name0);
        make_rows();
        const QString path = dir.filePath("damaged.db");
        QVERIFY(save_project(project, path));
        // The damage is done after the save, so the Device table and the blocks stay as they were
        // written.
        QVERIFY(run_sql(path, sql));
        blank_names();
        QString error;
        QStringList problems;
        // Every row still loads, blocks and all.
        QCOMPARE(open_project(project, path, &error, &problems), (std::vector<int>{0, 1, 2, 3}));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Row 0's block still ends at 55 in every case.
        QCOMPARE(tables().block_x2[0][1], 55);
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].contains(problem), qPrintable(problems[0]));
        }
        // The name row 0 must end up with; for most cases it is empty, so the left-over marker
        // must be gone.
        QCOMPARE(name_of(0), name0);
    }

    void names_are_cleaned()
    {
        QCOMPARE(clean_row_name("  Front fan \t"), QString("Front fan"));
        // \n and \r each become one space.
        QCOMPARE(clean_row_name("a\nb\rc"), QString("a b c"));
        QCOMPARE(clean_row_name(QString(41, 'y')), QString(40, 'y'));
        // 41 characters are cut to 40, which leaves 39 y's and a space; the trailing space is then
        // trimmed away.
        QCOMPARE(clean_row_name(QString(39, 'y') + " z"), QString(39, 'y'));  // cut, then trimmed
        // Forty characters, not forty UTF-16 units: no emoji is cut in half.
        QString emoji;
        // 45 emoji take 90 UTF-16 units. The cut keeps 40 emoji, which is 80 units.
        for (int i = 0; i < 45; ++i)
            emoji += QStringLiteral("🌈");
        const QString cut = clean_row_name(emoji);
        QCOMPARE(cut.toUcs4().size(), 40);
        QCOMPARE(cut.size(), 80);
        // The last unit is checked so the string does not end in a lone high surrogate.
        QVERIFY(!cut.at(cut.size() - 1).isHighSurrogate());
        // A lone high surrogate is replaced by U+FFFD, and the rest of the name is kept.
        QCOMPARE(clean_row_name(QString(QChar(0xD800)) + "x"), QString(QChar(0xFFFD)) + "x");
        // A name of only blanks cleans to an empty string, the same as no name.
        QCOMPARE(clean_row_name("   "), QString());
    }

    void a_rename_changes_the_fingerprint()
    {
        make_rows();
        const std::uint64_t before = project.content_fingerprint();
        set_row(1, 2, 2, 17, 54, "Rear");
        const std::uint64_t renamed = project.content_fingerprint();
        // Only the name has changed, since type, box and port are the same, yet the fingerprint
        // differs.
        QVERIFY(renamed != before);
        // Clearing the name brings back the first fingerprint, so the fingerprint follows the
        // name's value, not whether a name was ever set.
        set_row(1, 2, 2, 17, 54);
        QCOMPARE(project.content_fingerprint(), before);
    }

    void the_keyboard_row_name_keeps_its_own_address()
    {
        // Box 0 port 0 and the keyboard (box 16, port 0) share the port
        // number: each keeps its own name.
        set_rows(2);
        // Box 0 port 0 is saved as 0|0|0 and the keyboard as 0|16|0, so the two entries never
        // share an address.
        set_row(0, 0, 0, 1, 12, "Zero");
        set_row(1, kKeyboardBox, kKeyboardPort, kKeyboardType, kKeyboardLeds, "Keys", kKeyboardKind);
        const QString path = dir.filePath("kb.db");
        QVERIFY(save_project(project, path));
        blank_names();
        QStringList problems;
        QCOMPARE(open_project(project, path, nullptr, &problems), (std::vector<int>{0, 1}));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(name_of(0), QString("Zero"));
        QCOMPARE(name_of(1), QString("Keys"));
    }
};

// Runs the slots with no GUI application, since none of them needs a window.
QTEST_GUILESS_MAIN(TstRowNames)
#include "tst_row_names.moc"
