// Project files: what a save writes and what an open brings back.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "storage/project_db.h"
#include "timeline/model.h"

using namespace hd;

namespace {

void set_row(int r, int box, int port, int type, int leds, int kind = 4)
{
    WriteLock lock(timeline_guard);
    RowRecord &rec = model().rows[r];
    rec.box = box;
    rec.port = port;
    rec.type = type;
    rec.led_count = leds;
    rec.kind = kind;
}

void set_rows(int n)
{
    WriteLock lock(timeline_guard);
    tables().device_row_count = n;
}

void put_block(int r, int i, int x1, int x2, int motion = 0)
{
    WriteLock lock(timeline_guard);
    tables().block_x1[r][i] = x1;
    tables().block_x2[r][i] = x2;
    tables().block_motion[r][i] = std::uint8_t(motion);
    tables().block_count[r] = std::max(tables().block_count[r], i + 1);
}

void clear_timeline()
{
    WriteLock lock(timeline_guard);
    const int rows = tables().device_row_count;
    tables().reset();
    tables().device_row_count = rows;
    model().clear_colors();
}

// Runs one query on the file and returns the first column of every row.
QStringList query(const QString &path, const QString &sql)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("inspect");
    return out;
}

int column_count(const QString &path, const QString &table)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (db.open())
            n = db.record(table).count();
        db.close();
    }
    QSqlDatabase::removeDatabase("inspect");
    return n;
}

}  // namespace

class TstProjectDb : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void init()
    {
        {
            WriteLock lock(timeline_guard);
            tables().reset();
            model().reset_rows();
            model().clear_colors();
            model().zoom = 1;
        }
    }

    void rows_and_blocks_round_trip()
    {
        set_rows(2);
        set_row(0, 0, 4, 17, 54);
        set_row(1, 1, 2, 6, 36);
        put_block(0, 1, 5, 55);
        put_block(0, 2, 105, 131, 1);
        {
            WriteLock lock(timeline_guard);
            model().set_led(0, 4, 1, 0, 255, 0, 0);
            model().set_led(0, 4, 1, 1, 0, 255, 0);
            model().set_led(0, 4, 1, 53, 0, 0, 255);
            model().set_led(0, 4, 2, 7, 1, 2, 3);
        }
        const QString path = dir.filePath("round.db");
        QVERIFY(save_project(path));

        QCOMPARE(query(path, "select DeviceType from Device order by id"), (QStringList{"Triad 20", "Tessel"}));
        QCOMPARE(query(path, "select RGB from Device order by id"), (QStringList{"RGB_0", "RGB_1"}));
        QCOMPARE(column_count(path, "RGB_1"), 40);  // id, Motion, Frame, Width, RGB0..RGB35
        QCOMPARE(query(path, "select RGB0 from RGB_0 where id=1"), QStringList{"255"});
        QCOMPARE(query(path, "select RGB1 from RGB_0 where id=1"), QStringList{"65280"});
        QCOMPARE(query(path, "select RGB53 from RGB_0 where id=1"), QStringList{"16711680"});
        QCOMPARE(query(path, "select Frame from RGB_0 order by id"), (QStringList{"5", "105"}));
        QCOMPARE(query(path, "select count(*) from RGB_1"), QStringList{"0"});

        clear_timeline();
        const std::vector<int> loaded = open_project(path);
        QCOMPARE(loaded, (std::vector<int>{0, 1}));
        QCOMPARE(tables().block_count[0], 3);
        QCOMPARE(tables().block_count[1], 1);
        QCOMPARE(tables().block_x2[0][2], 131);
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
        QCOMPARE(model().led(0, 4, 1, 0).r, 255);
        QCOMPARE(model().led(0, 4, 1, 1).g, 255);
        QCOMPARE(model().led(0, 4, 1, 53).b, 255);
        QCOMPARE(model().led(0, 4, 2, 7).g, 2);
        QCOMPARE(model().rows[0].type, 17);
        QCOMPARE(QString::fromStdString(model().rows[0].text), QString("RGB_0"));
    }

    void positions_are_stored_at_zoom_1()
    {
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 85, 165);
        {
            WriteLock lock(timeline_guard);
            model().zoom = 4;
        }
        const QString path = dir.filePath("zoom.db");
        QVERIFY(save_project(path));
        QCOMPARE(query(path, "select Frame from RGB_0"), QStringList{"25"});
        QCOMPARE(query(path, "select Width from RGB_0"), QStringList{"20"});
        clear_timeline();
        open_project(path);
        QCOMPARE(tables().block_x1[0][1], 25);
        QCOMPARE(tables().block_x2[0][1], 45);
    }

    void second_save_replaces_the_first()
    {
        const QString path = dir.filePath("twice.db");
        set_rows(3);
        for (int r = 0; r < 3; ++r)
            set_row(r, 0, r, 1, 12);
        put_block(2, 1, 5, 55);
        QVERIFY(save_project(path));
        clear_timeline();
        set_rows(1);
        QVERIFY(save_project(path));
        QCOMPARE(query(path, "select id from Device"), QStringList{"0"});
        QCOMPARE(query(path, "select name from sqlite_master where name like 'RGB_%'"), QStringList{"RGB_0"});
    }

    void only_matching_ports_load()
    {
        const QString path = dir.filePath("layout.db");
        set_rows(2);
        set_row(0, 0, 0, 1, 12);
        set_row(1, 0, 1, 1, 12);
        put_block(0, 1, 5, 55);
        put_block(1, 1, 55, 105);
        QVERIFY(save_project(path));
        clear_timeline();
        set_row(0, 3, 0, 1, 12);  // now another box
        const std::vector<int> loaded = open_project(path);
        QCOMPARE(loaded, std::vector<int>{1});
        QCOMPARE(tables().block_count[0], 1);
        QCOMPARE(tables().block_x1[1][1], 55);
    }

    void keyboard_row_keeps_its_code()
    {
        const QString path = dir.filePath("kb.db");
        set_rows(1);
        set_row(0, 0, 0, 20, 113, 0);
        put_block(0, 1, 5, 55);
        QVERIFY(save_project(path));
        QCOMPARE(query(path, "select DeviceType from Device"), QStringList{""});
        clear_timeline();
        open_project(path);
        QCOMPARE(model().rows[0].type, 20);
        QCOMPARE(tables().block_count[0], 2);
    }

    void file_type_names()
    {
        QCOMPARE(file_type_name(7), QString("K20 GT"));
        QCOMPARE(file_type_name(18), QString("Orbix Quad"));
        QCOMPARE(file_type_code("Orbix Quad"), 18);
        QCOMPARE(file_type_code("orbix quad"), 0);
        QCOMPARE(file_type_name(20), QString());
    }

    void hostile_table_names_are_refused()
    {
        const QString path = dir.filePath("hostile.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("create table Device(id int primary key, Product int, Box int, Device int, DeviceType char, RGB char, LED_Num int)"));
            QVERIFY(q.exec("create table Keep(x int)"));
            QVERIFY(q.exec("insert into Device values(0, 4, 0, 0, 'Orbix Plus', 'RGB_0'' ; drop table Keep; --', 12)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        QVERIFY(!valid_block_table("RGB_0' ; drop table Keep; --"));
        QVERIFY(valid_block_table("RGB_79"));
        QVERIFY(open_project(path).empty());
        QCOMPARE(query(path, "select name from sqlite_master where name='Keep'"), QStringList{"Keep"});
    }

    void damaged_block_table_stops_at_the_first_bad_block()
    {
        const QString path = dir.filePath("damaged.db");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 5, 55);
        put_block(0, 2, 55, 105);
        put_block(0, 3, 105, 155);
        QVERIFY(save_project(path));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("update RGB_0 set Frame=30 where id=2"));  // overlaps block 1
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        clear_timeline();
        open_project(path);
        QCOMPARE(tables().block_count[0], 2);
        QCOMPARE(tables().block_x1[0][2], 0);
    }

    void failed_save_keeps_the_previous_file()
    {
        const QString path = dir.filePath("keep.db");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 5, 55);
        QVERIFY(save_project(path));
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // A directory where the temporary file would go makes the save fail.
        QVERIFY(QDir().mkpath(path + ".saving/blocker"));
        put_block(0, 2, 55, 105);
        QString error;
        QVERIFY(!save_project(path, &error));
        QVERIFY(!error.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QDir(path + ".saving").removeRecursively();
    }

    void missing_file_loads_nothing()
    {
        set_rows(1);
        QVERIFY(open_project(dir.filePath("nope.db")).empty());
    }
};

QTEST_GUILESS_MAIN(TstProjectDb)
#include "tst_project_db.moc"
