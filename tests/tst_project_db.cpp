// Project files: what a save writes and what an open brings back.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <thread>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/catalogue.h"
#include "storage/project_db.h"
#include "timeline/model.h"
#include "timeline/project.h"
#include "project_rows.h"

using namespace hd;

namespace {





// Runs one query on the file and returns the first column of every row.
QStringList query(const QString &path, const QString &sql)
{
    // The connection is named "inspect" so it stays apart from other connections. The inner braces
    // destroy db and its queries before removeDatabase, as Qt requires of a connection being
    // removed. If the file won't open or the query fails, the list is empty.
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // Only the first column of each row is kept, so callers that need several fields join
            // them in the SQL itself with ||.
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
    // -1 means the file wouldn't open. An open file without the table yields a record of 0 fields.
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

// Every file make_file writes starts with this table. Its column order (id, Product, Box, Device,
// DeviceType, RGB, LED_Num) is the order device() values follow.
const char *const kDeviceTable =
    "create table Device(id int primary key, Product int, Box int, Device int, DeviceType char, RGB char, LED_Num int)";

// A block table as the editor creates it, `leds` color columns wide.
QString block_table(int leds, bool primary_key = true)
{
    // For example, block_table(12) gives 16 columns: id, Motion, Frame, Width and RGB0 to RGB11.
    // Without the primary key, ids may repeat, as the duplicate-ids case needs.
    QString sql = QStringLiteral("create table RGB_0(id int%1, Motion int, Frame int, Width int")
                      .arg(primary_key ? " primary key" : "");
    for (int k = 0; k < leds; ++k)
        sql += QStringLiteral(", RGB%1 int").arg(k);
    return sql + ")";
}

// One block of RGB_0: "id, Motion, Frame, Width, RGB0, RGB11" as raw SQL.
QString block(const QString &values)
{
    // Only RGB0 and RGB11 are given values; the other color columns stay NULL. The six values are
    // id, Motion, Frame, Width, then the first and last color of a 12-LED table.
    return "insert into RGB_0(id, Motion, Frame, Width, RGB0, RGB11) values(" + values + ")";
}

QString device(const QString &values)
{
    // All seven Device columns in table order, as raw SQL, so a case can put text, NULL or
    // out-of-range numbers into any of them.
    return "insert into Device values(" + values + ")";
}

// Writes a project file from raw SQL after the Device table.
bool make_file(const QString &path, const QStringList &sql)
{
    // Removed first so no earlier file's tables remain; SQLite would otherwise open the old file
    // and add to it.
    QFile::remove(path);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // All statements run in one transaction. After the first failure the rest are skipped,
            // and the warning shows the statement and SQLite's reason.
            db.transaction();
            ok = q.exec(kDeviceTable);
            for (const QString &s : sql) {
                if (ok && !q.exec(s)) {
                    qWarning() << s.left(200) << q.lastError().text();
                    ok = false;
                }
            }
            // The commit is tried even after a failure, so the statements that did run are kept.
            // The result is true only if every statement and the commit succeeded.
            ok = db.commit() && ok;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("make");
    return ok;
}


QByteArray contents(const QString &path)
{
    QFile f(path);
    // An unreadable file yields a marker string, so comparing it with real file contents fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Names in a folder that an unfinished save would leave.
QStringList saving_leftovers(const QString &folder)
{
    // Folders as well as files, hidden and system entries included, so a leftover folder or dotted
    // name is caught too.
    return QDir(folder).entryList({"*.saving*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

mode_t mode_of(const QString &path)
{
    struct stat st;
    // Masks to the permission bits plus setuid, setgid and sticky (07777), dropping the file type.
    // mode_t(-1) on failure never equals a mode a test expects.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

bool is_link(const QString &path)
{
    struct stat st;
    // lstat looks at the path itself, so a symbolic link counts as a link and not as its target.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The unprivileged user that permission checks are run as when the tests run
// as root (as CI does): root reads and writes whatever the bits say.
constexpr uid_t kNobody = 65534;

// Runs `check` as a user that file permissions apply to: directly when this
// process is not root, else in a child that has dropped to uid and gid 65534
// first. `check` sets `text` and returns its verdict; both come back here.
// False with the reason in `text` when the child could not run it.
bool as_unprivileged(const std::function<bool(QString &)> &check, QString &text)
{
    // Not root: file permissions already apply, so the check runs right here.
    if (::geteuid() != 0)
        return check(text);
    int fds[2];
    // The pipe carries the child's verdict and text back to the parent.
    if (::pipe(fds) != 0) {
        text = "pipe failed";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        text = "fork failed";
        return false;
    }
    // The child drops supplementary groups, then its group, then its user. The user goes last
    // because a process that is no longer root cannot change its group. If root is still effective
    // afterwards, the child exits with 3 instead of running the check.
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)
            ::_exit(3);
        QString out;
        const bool verdict = check(out);
        // The reply is one byte, '1' or '0', followed by the check's text in UTF-8.
        const QByteArray reply = QByteArray(verdict ? "1" : "0") + out.toUtf8();
        ssize_t written = 0;
        // Loops because write may take fewer bytes than asked. A failed write ends the child with
        // 4. _exit leaves without running the exit handlers of the copied program.
        while (written < reply.size()) {
            const ssize_t n = ::write(fds[1], reply.constData() + written, std::size_t(reply.size() - written));
            if (n <= 0)
                ::_exit(4);
            written += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's write end closed, a read of 0 means the child has finished writing, which
    // ends the loop.
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // One 60-second budget covers the whole reply. Each poll waits only for what is left, and
        // the loop stops when the budget runs out or no data comes.
        const int left = int(60000 - clock.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, int(n));
    }
    ::close(fds[0]);
    // A child still running after the budget is killed, so waitpid below returns.
    if (clock.elapsed() >= 60000)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A nonzero exit, a death by signal or an empty reply means the check never reported. The raw
    // wait status goes into the text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.isEmpty()) {
        text = QString("the unprivileged check did not finish (status %1)").arg(status);
        return false;
    }
    // Everything after the verdict byte is the check's own text.
    text = QString::fromUtf8(reply.mid(1));
    return reply.at(0) == '1';
}

}  // namespace

// All test functions share one project and one temporary folder. init() empties the project before
// each function, and each function writes files under its own names.
class TstProjectDb : public QObject {
    Q_OBJECT
    Project project;
    BlockTables &tables() { return project.tables(); }
    ProjectModel &model() { return project.model(); }

    void set_row(int r, int box, int port, int type, int leds, int kind = 4)
    {
        test::put_row(project, r, box, port, type, leds, kind);
    }
    void set_rows(int n) { test::put_row_count(project, n); }

    // Block indexes start at 1. block_count is raised to at least i + 1, so a row with blocks 1
    // and 2 has a count of 3.
    void put_block(int r, int i, int x1, int x2, int motion = 0)
    {
        WriteLock lock(project.guard());
        tables().block_x1[r][i] = x1;
        tables().block_x2[r][i] = x2;
        tables().block_motion[r][i] = std::uint8_t(motion);
        // std::max keeps the count from shrinking when a lower index is put after a higher one.
        tables().block_count[r] = std::max(tables().block_count[r], i + 1);
    }

    void clear_timeline()
    {
        WriteLock lock(project.guard());
        // The row count survives reset() and is put back, so only blocks and colors are cleared
        // and a later open still has rows to load into.
        const int rows = tables().device_row_count;
        tables().reset();
        tables().device_row_count = rows;
        model().clear_colors();
    }

    // Row r's blocks as "x1-x2,x1-x2".
    QString row_blocks(int r)
    {
        // Skips slot 0 and lists blocks 1 to block_count − 1. Two blocks give "5-55,105-131"; no
        // blocks give "".
        QStringList out;
        for (int j = 1; j < tables().block_count[r]; ++j)
            out << QStringLiteral("%1-%2").arg(tables().block_x1[r][j]).arg(tables().block_x2[r][j]);
        return out.join(',');
    }

    // Holds every file these tests write, and goes away with the test object.
    QTemporaryDir dir;

private slots:
    // Runs once before all tests. Mode 0755 lets any user, uid 65534 included, enter and read the
    // folder but not write in it.
    void initTestCase()
    {
        // The unprivileged checks below reach their files through it.
        if (::geteuid() == 0)
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    }

    // Runs before each test function. It clears rows, blocks and colors and sets zoom back to 1,
    // all under one write lock, so each function starts from the same empty project.
    void init()
    {
        {
            WriteLock lock(project.guard());
            tables().reset();
            model().reset_rows();
            model().clear_colors();
            model().zoom = 1;
        }
    }

private:
    // A Triad 20 on box 0 port 4 with two blocks, and an empty Tessel.
    void two_rows()
    {
        // Row 0 is box 0, port 4, type 17 with 54 LEDs. Row 1 is box 1, port 2, type 6 with 36
        // LEDs.
        set_rows(2);
        set_row(0, 0, 4, 17, 54);
        set_row(1, 1, 2, 6, 36);
        // Row 0 gets two blocks, 5-55 and 105-131, the second with motion 1. Row 1 gets none.
        put_block(0, 1, 5, 55);
        put_block(0, 2, 105, 131, 1);
        WriteLock lock(project.guard());
        // set_led takes box, port, block and LED, then red, green and blue.
        model().set_led(0, 4, 1, 0, 255, 0, 0);
        model().set_led(0, 4, 1, 1, 0, 255, 0);
        model().set_led(0, 4, 1, 53, 0, 0, 255);
        model().set_led(0, 4, 2, 7, 1, 2, 3);
    }

private slots:
    void rows_and_blocks_round_trip()
    {
        two_rows();
        const QString path = dir.filePath("round.db");
        QVERIFY(save_project(project, path));

        // Device rows are written in row order, one block table per row: RGB_0 for row 0, RGB_1
        // for row 1.
        QCOMPARE(query(path, "select DeviceType from Device order by id"), (QStringList{"Triad 20", "Tessel"}));
        QCOMPARE(query(path, "select RGB from Device order by id"), (QStringList{"RGB_0", "RGB_1"}));
        QCOMPARE(column_count(path, "RGB_1"), 40);  // id, Motion, Frame, Width, RGB0..RGB35
        // Colors are stored as r + 256·g + 65536·b. Red 255 is 255, green 255 is 255·256 = 65280,
        // and blue 255 is 255·65536 = 16711680.
        QCOMPARE(query(path, "select RGB0 from RGB_0 where id=1"), QStringList{"255"});
        QCOMPARE(query(path, "select RGB1 from RGB_0 where id=1"), QStringList{"65280"});
        QCOMPARE(query(path, "select RGB53 from RGB_0 where id=1"), QStringList{"16711680"});
        QCOMPARE(query(path, "select Frame from RGB_0 order by id"), (QStringList{"5", "105"}));
        // A row with no blocks still gets its table, left empty.
        QCOMPARE(query(path, "select count(*) from RGB_1"), QStringList{"0"});

        clear_timeline();
        const std::vector<int> loaded = open_project(project, path);
        // open_project returns the indexes of the rows it loaded into.
        QCOMPARE(loaded, (std::vector<int>{0, 1}));
        // Two blocks plus the unused slot 0 make 3. The empty row stays at 1.
        QCOMPARE(tables().block_count[0], 3);
        QCOMPARE(tables().block_count[1], 1);
        QCOMPARE(tables().block_x2[0][2], 131);
        QCOMPARE(tables().block_motion[0][2], std::uint8_t(1));
        QCOMPARE(model().led(0, 4, 1, 0).r, 255);
        QCOMPARE(model().led(0, 4, 1, 1).g, 255);
        QCOMPARE(model().led(0, 4, 1, 53).b, 255);
        QCOMPARE(model().led(0, 4, 2, 7).g, 2);
        QCOMPARE(model().rows[0].type, 17);
        // After the open, the row's text holds its block table's name.
        QCOMPARE(QString::fromStdString(model().rows[0].text), QString("RGB_0"));
    }

    // An open builds the file into a project of its own, on any thread, and
    // that project goes live in one swap: the same as loading in place,
    // and nothing of the live project changes before the swap.
    void a_staged_open_is_the_same_as_loading_in_place()
    {
        // Now both rows have blocks, and row 1's last LED (35 of 0..35) is set too.
        two_rows();
        put_block(1, 1, 105, 131, 1);
        {
            WriteLock lock(project.guard());
            model().set_led(1, 2, 1, 35, 1, 2, 3);
        }
        const QString path = dir.filePath("staged.db");
        QVERIFY(save_project(project, path));
        ProjectData data;
        // read_project only turns the file into plain data; no project is touched yet.
        QVERIFY(read_project(path, data));

        // The live project is something else by now.
        clear_timeline();
        put_block(0, 1, 205, 215);
        {
            WriteLock lock(project.guard());
            model().custom_colors[0] = Rgb{1, 2, 3};
        }
        // The live project's fingerprint and row shape are taken after the change above, to
        // compare with once staging is done.
        const std::uint64_t live = project.content_fingerprint();
        const RowShape shape = row_shape(project);
        std::vector<int> loaded;
        QStringList problems;
        std::unique_ptr<Project> staged;
        // stage_project runs on another thread and is joined before any comparison. The unchanged
        // live fingerprint shows staging only read the live project.
        std::thread builder([&] { staged = stage_project(project, data, loaded, &problems); });
        builder.join();
        QCOMPARE(project.content_fingerprint(), live);
        QCOMPARE(loaded, (std::vector<int>{0, 1}));
        QVERIFY(problems.isEmpty());
        QVERIFY(row_shape(*staged) == shape);

        // A second project with only the same two rows receives the data through apply_project.
        // The staged result must equal it.
        Project in_place;
        {
            WriteLock lock(in_place.guard());
            in_place.tables().device_row_count = 2;
            for (int r = 0; r < 2; ++r)
                in_place.model().rows[r] = model().rows[r];
        }
        QCOMPARE(apply_project(in_place, data), (std::vector<int>{0, 1}));

        // After the swap, the live project holds the staged content and staged holds the old live
        // content.
        project.swap_content(*staged);
        QCOMPARE(project.content_fingerprint(), in_place.content_fingerprint());
        QCOMPARE(staged->content_fingerprint(), live);  // the old content, to be freed
        QCOMPARE(model().led(1, 2, 1, 35).b, 3);
        QCOMPARE(model().custom_colors[0].g, 2);  // the palette stays
        // A shape taken before a device changed no longer matches.
        set_row(1, 1, 2, 17, 54);
        QVERIFY(row_shape(project) != shape);
    }

    void positions_are_stored_at_zoom_1()
    {
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 85, 165);
        {
            WriteLock lock(project.guard());
            // At zoom 4 the block sits at 85 to 165.
            model().zoom = 4;
        }
        const QString path = dir.filePath("zoom.db");
        QVERIFY(save_project(project, path));
        // The stored values match taking the offset from the timeline's start at 5 and dividing by
        // the zoom: Frame (85 − 5) / 4 + 5 = 25, Width (165 − 85) / 4 = 20.
        QCOMPARE(query(path, "select Frame from RGB_0"), QStringList{"25"});
        QCOMPARE(query(path, "select Width from RGB_0"), QStringList{"20"});
        clear_timeline();
        open_project(project, path);
        // The open gives back 25 to 25 + 20 = 45.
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
        // The first save writes three Device rows and three block tables.
        QVERIFY(save_project(project, path));
        clear_timeline();
        set_rows(1);
        // The second save has a single row. Device rows 1 and 2 and tables RGB_1 and RGB_2 from
        // the first save must be gone.
        QVERIFY(save_project(project, path));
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
        QVERIFY(save_project(project, path));
        clear_timeline();
        // Row 0 now names box 3, so the file's box 0, port 0 row has nowhere to go.
        set_row(0, 3, 0, 1, 12);  // now another box
        const std::vector<int> loaded = open_project(project, path);
        // Only row 1 is loaded. Row 0 is left with no blocks, while row 1 gets its block back at
        // 55.
        QCOMPARE(loaded, std::vector<int>{1});
        QCOMPARE(tables().block_count[0], 1);
        QCOMPARE(tables().block_x1[1][1], 55);
    }

    void keyboard_row_keeps_its_code_and_its_own_address()
    {
        // The device on port 0 of box 0 and the keyboard row (box 16, port 0)
        // are saved apart and come back into their own rows.
        const QString path = dir.filePath("kb.db");
        set_rows(2);
        set_row(0, 0, 0, 1, 12);
        set_row(1, kKeyboardBox, kKeyboardPort, kKeyboardType, kKeyboardLeds, kKeyboardKind);
        put_block(0, 1, 5, 55);
        put_block(1, 1, 105, 155);
        put_block(1, 2, 155, 205);
        {
            WriteLock lock(project.guard());
            model().set_led(kKeyboardBox, kKeyboardPort, 2, 112, 1, 2, 3);
            model().set_led(0, 0, 1, 11, 9, 9, 9);
        }
        QVERIFY(save_project(project, path));
        // The keyboard row's DeviceType is stored empty, which matches file_type_name(20) giving
        // an empty string.
        QCOMPARE(query(path, "select Box || '|' || Device || '|' || ifnull(DeviceType, '') || '|' || LED_Num from Device order by id"),
                 (QStringList{"0|0|Orbix Plus|12", "16|0||113"}));
        clear_timeline();
        set_row(0, 0, 0, 1, 12);
        set_row(1, kKeyboardBox, kKeyboardPort, kKeyboardType, kKeyboardLeds, kKeyboardKind);
        QStringList problems;
        // No error string is asked for. The load report goes to problems.
        const std::vector<int> loaded = open_project(project, path, nullptr, &problems);
        QCOMPARE(loaded, (std::vector<int>{0, 1}));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // The keyboard row comes back as type 20.
        QCOMPARE(model().rows[1].type, 20);
        QCOMPARE(tables().block_count[0], 2);
        QCOMPARE(tables().block_count[1], 3);
        QCOMPARE(tables().block_x1[1][2], 155);
        // The read lock is held to the end of the function, over both LED reads.
        ReadLock lock(project.guard());
        QCOMPARE(model().led(kKeyboardBox, kKeyboardPort, 2, 112).b, 3);
        QCOMPARE(model().led(0, 0, 1, 11).r, 9);
    }

    void file_type_names()
    {
        // Codes map to names and back. Lookup by name is case-exact, so "orbix quad" gives 0, and
        // code 20 has no name.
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
            // In SQL, '' stands for one quote. The RGB column therefore holds a name that would
            // close a quoted table name and start a second statement if it were pasted into SQL.
            QVERIFY(q.exec("insert into Device values(0, 4, 0, 0, 'Orbix Plus', 'RGB_0'' ; drop table Keep; --', 12)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        QVERIFY(!valid_block_table("RGB_0' ; drop table Keep; --"));
        QVERIFY(valid_block_table("RGB_79"));
        // Nothing loads, and the Keep table is still there afterwards, so the name never ran as
        // SQL.
        QVERIFY(open_project(project, path).empty());
        QCOMPARE(query(path, "select name from sqlite_master where name='Keep'"), QStringList{"Keep"});
    }

    void overlapping_block_is_skipped_and_the_next_still_loads()
    {
        const QString path = dir.filePath("damaged.db");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        // Three touching blocks: 5-55, 55-105 and 105-155. Ends that touch do not count as
        // overlap.
        put_block(0, 1, 5, 55);
        put_block(0, 2, 55, 105);
        put_block(0, 3, 105, 155);
        QVERIFY(save_project(project, path));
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
        QStringList problems;
        // Block 2 now spans 30 to 80 (Frame 30 + Width 50), across block 1. Only it is dropped;
        // block 3 still loads.
        open_project(project, path, nullptr, &problems);
        QCOMPARE(row_blocks(0), QString("5-55,105-155"));
        QCOMPARE(problems.size(), 1);
        // The single problem names the stored row with its box and port, and the block by its id.
        QVERIFY2(problems[0].contains("row 0 (box 0, port 0)") && problems[0].contains("block 2"), qPrintable(problems[0]));
    }

    // Damaged values load what fits and report the rest. The current row is
    // box 0, port 0 with 12 LEDs and holds block 1005-1055 (LED 11 red 77)
    // before the open.
    void crafted_files_load_what_fits_data()
    {
        // Each row gives the SQL to run after the Device table, row 0's expected blocks, the
        // number of problem lines, and LED 11's red in block 1 afterwards.
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<int>("problems");
        QTest::addColumn<int>("led11_red");  // block 1, LED 11, after the open

        // The default Device row: box 0, port 0, 12 LEDs, table RGB_0, matching the set-up the
        // test function builds.
        const QString row0 = device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 12");
        // Builds the SQL: a 12-LED block table, one Device row (row0 unless another is given),
        // then the blocks.
        auto with = [&](const QStringList &blocks, const QString &row = QString()) {
            return QStringList{block_table(12), row.isEmpty() ? row0 : row} + blocks;
        };
        // Block 2 at Frame 55, Width 50, with LED 11 at 255. Where block 1 is bad, this block
        // still loads and becomes block 1, which is why led11_red is 255.
        const QString good2 = block("2, 0, 55, 50, 0, 255");
        // What row 0 holds when nothing from the file is placed: the block the test function put
        // there before the open.
        const QString untouched = "1005-1055";

        // Frame 5 and Width 50 give 5-55, and the packed 255 in RGB11 reads as red 255.
        QTest::newRow("intact") << with({block("1, 0, 5, 50, 0, 255")}) << "5-55" << 0 << 255;
        QTest::newRow("negative Frame") << with({block("1, 0, -100, 50, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("negative Width") << with({block("1, 0, 5, -50, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("zero Width") << with({block("1, 0, 5, 0, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("huge Frame and Width")
            << with({block("1, 0, 2000000000, 2000000000, 0, 0"), good2}) << "55-105" << 1 << 255;
        // Values beyond 32 bits must still count as out of range, not wrap into usable numbers.
        QTest::newRow("64-bit Frame and Width")
            << with({block("1, 0, 9000000000000000000, 9000000000000000000, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("64-bit negative Width")
            << with({block("1, 0, 5, -9000000000000000000, 0, 0"), good2}) << "55-105" << 1 << 255;
        // 1995 + 20 = 2015 runs past the timeline's end at 2005, so block 1 is skipped. 1985 + 20
        // = 2005 just fits.
        QTest::newRow("Frame + Width past the end")
            << with({block("1, 0, 1995, 20, 0, 0"), block("2, 0, 1985, 20, 0, 255")}) << "1985-2005" << 1 << 255;
        QTest::newRow("text Frame") << with({block("1, 0, 'abc', 50, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("NULL Frame") << with({block("1, 0, NULL, 50, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("real Width") << with({block("1, 0, 5, 2.5, 0, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("text Motion") << with({block("1, 'on', 5, 50, 0, 0"), good2}) << "55-105" << 1 << 255;
        // A NULL Motion loads, unlike a NULL Frame. A NULL color reads as black without a problem.
        QTest::newRow("NULL Motion loads") << with({block("1, NULL, 5, 50, 0, 255")}) << "5-55" << 0 << 255;
        QTest::newRow("text color") << with({block("1, 0, 5, 50, 'red', 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("NULL color is black") << with({block("1, 0, 5, 50, 0, NULL")}) << "5-55" << 0 << 0;
        // 16777216 is 2^24, one past the largest packed color, 16777215.
        QTest::newRow("color too big") << with({block("1, 0, 5, 50, 16777216, 0"), good2}) << "55-105" << 1 << 255;
        QTest::newRow("negative color") << with({block("1, 0, 5, 50, 0, -1"), good2}) << "55-105" << 1 << 255;
        // Said twice: the table is wider than LED_Num, and the device has more LEDs.
        QTest::newRow("bad color past LED_Num is not read")
            << with({block("1, 0, 5, 50, 255, 'junk'")}, device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 4")) << "5-55" << 2 << 0;
        // Without a primary key, two rows share id 1. The first loads, the second is reported, and
        // block 2 at 205 loads.
        QTest::newRow("duplicate ids")
            << QStringList{block_table(12, false), row0, block("1, 0, 5, 50, 0, 255"), block("1, 0, 105, 50, 0, 0"),
                           block("2, 0, 205, 50, 0, 0")}
            << "5-55,205-255" << 1 << 255;
        // Ids 0, 1000, -1, 'x' and NULL fall outside 1..999 and give five problems. Only id 2
        // loads, at 305.
        QTest::newRow("ids out of range")
            << with({block("0, 0, 5, 50, 0, 0"), block("1000, 0, 105, 50, 0, 0"), block("-1, 0, 205, 50, 0, 0"),
                     block("'x', 0, 255, 20, 0, 0"), block("NULL, 0, 285, 10, 0, 0"), block("2, 0, 305, 50, 0, 255")})
            << "305-355" << 5 << 255;
        // Block 2 (30-80) overlaps block 1 and is skipped. Block 3 at 105 then overlaps nothing
        // and loads.
        QTest::newRow("overlap skips the later block")
            << with({block("1, 0, 5, 50, 0, 255"), block("2, 0, 30, 50, 0, 0"), block("3, 0, 105, 50, 0, 0")})
            << "5-55,105-155" << 1 << 255;

        // The device's 12 LEDs stay; a usable smaller LED_Num reads that many.
        const QString colored = block("1, 0, 5, 50, 0, 255");
        // Each unusable LED_Num gives one problem, and the device's own 12 LEDs are used.
        for (const char *leds : {"0", "-5", "3000000000", "'abc'", "NULL"})
            QTest::newRow(qPrintable(QString("LED_Num %1").arg(leds)))
                << with({colored}, device(QString("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', %1").arg(leds))) << "5-55" << 1 << 255;
        // Wider than its 12-color table, too.
        QTest::newRow("LED_Num 54")
            << with({colored}, device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 54")) << "5-55" << 2 << 255;
        // LED_Num 4 reads only RGB0 to RGB3, so LED 11 stays black. Two lines are reported, as in
        // the bad-color-past-LED_Num case.
        QTest::newRow("LED_Num 4 reads 4 colors")
            << with({colored}, device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 4")) << "5-55" << 2 << 0;

        // A Device row that cannot be placed is skipped: the row keeps its blocks.
        for (const char *values : {"0, 4, 'abc', 0", "0, 4, NULL, 0", "0, 4, 16, 0", "0, 4, -1, 0", "0, 4, 0, 'x'",
                                   "0, 4, 0, NULL", "0, 4, 0, 5", "'x', 4, 0, 0", "-1, 4, 0, 0"})
            QTest::newRow(qPrintable(QString("Device row %1").arg(values)))
                << with({colored}, device(QString("%1, 'Orbix Plus', 'RGB_0', 12").arg(values))) << untouched << 1 << 77;
        // The loop above fills id, Product, Box and Device with values that can't be placed. Here
        // the file's row is box 3, port 0, which the set-up lacks. In every such case nothing is
        // placed, and 1005-1055 with red 77 remains.
        QTest::newRow("row of another box")
            << with({colored}, device("0, 4, 3, 0, 'Orbix Plus', 'RGB_0', 12")) << untouched << 1 << 77;
        // The test function also checks that Keep survives this case.
        QTest::newRow("hostile table name")
            << QStringList{block_table(12), "create table Keep(x int)",
                           device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0'' ; drop table Keep; --', 12")}
            << untouched << 1 << 77;
        // sqlite_master is SQLite's schema table, never a block table.
        QTest::newRow("table name of the schema")
            << QStringList{device("0, 4, 0, 0, 'Orbix Plus', 'sqlite_master', 12")} << untouched << 1 << 77;
        // RGB_7 doesn't exist in the file.
        QTest::newRow("missing block table")
            << QStringList{device("0, 4, 0, 0, 'Orbix Plus', 'RGB_7', 12")} << untouched << 1 << 77;

        // 2000 Device rows all naming one full, 180-LED table: read once,
        // 80 rows at most (one line for the rest, one for the repeated port,
        // one for the table wider than LED_Num).
        QStringList full{block_table(kMaxLeds),
                         "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999) "
                         "insert into Device select i, 4, 0, 0, 'Orbix Plus', 'RGB_0', 12 from n",
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 999) "
                         "insert into RGB_0(id, Motion, Frame, Width, RGB11) select i, 0, 3 + 2 * i, 2, 255 from n"};
        // Block i spans 3 + 2i to 5 + 2i (5-7, 7-9, …). Only blocks 1 to kMaxBlocksPerRow are
        // expected on the row.
        QStringList edges;
        for (int i = 1; i <= kMaxBlocksPerRow; ++i)
            edges << QString("%1-%2").arg(3 + 2 * i).arg(5 + 2 * i);
        QTest::newRow("2000 rows naming one table") << full << edges.join(',') << 3 << 255;
    }

    void crafted_files_load_what_fits()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, blocks);
        QFETCH(int, problems);
        QFETCH(int, led11_red);
        const QString path = dir.filePath("crafted.db");
        // A new file is made from each row's SQL.
        QVERIFY(make_file(path, sql));
        set_rows(1);
        set_row(0, 0, 0, 1, 12);  // as the file says
        // Before the open, the row holds block 1005-1055 with LED 11 at red 77. Cases that place
        // nothing must leave both as they were.
        put_block(0, 1, 1005, 1055);
        {
            WriteLock lock(project.guard());
            model().set_led(0, 0, 1, 11, 77, 0, 0);
        }

        QStringList lines;
        QString error;
        QElapsedTimer clock;
        clock.start();
        open_project(project, path, &error, &lines);
        // The open must finish within 20 seconds, which the 2000-row case tests.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString("took %1 ms").arg(clock.elapsed())));
        // Damage inside the file goes into the line report and is never an error for the whole
        // open.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(row_blocks(0), blocks);
        QVERIFY2(lines.size() == problems, qPrintable(lines.join('\n')));
        for (const QString &line : lines)
            QVERIFY2(line.startsWith("row"), qPrintable(line));  // each names the stored row
        // Whatever the file says, the row keeps the device's 12 LEDs and type 1.
        QCOMPARE(model().rows[0].led_count, 12);
        QCOMPARE(model().rows[0].type, 1);
        QCOMPARE(model().led(0, 0, 1, 11).r, led11_red);
        // Only the hostile-name case has a Keep table to look for.
        if (QByteArray(QTest::currentDataTag()) == "hostile table name")
            QCOMPARE(query(path, "select name from sqlite_master where name='Keep'"), QStringList{"Keep"});
    }

    // Rows naming one table hold its colors once, each reading as many LEDs
    // as its own LED_Num says.
    void rows_naming_one_table_share_its_colors()
    {
        const QString path = dir.filePath("shared.db");
        QVERIFY(make_file(path, {block_table(12), device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 12"),
                                 device("1, 4, 0, 1, 'Orbix Plus', 'RGB_0', 4"), block("1, 0, 5, 50, 7, 255"),
                                 block("2, 0, 55, 50, 9, 254")}));
        ProjectData data;
        QString error;
        QVERIFY2(read_project(path, data, &error), qPrintable(error));
        // Both Device rows become stored rows, each with the table's two blocks.
        QCOMPARE(data.rows.size(), std::size_t(2));
        const StoredRow &wide = data.rows[0], &narrow = data.rows[1];
        QCOMPARE(wide.blocks.size(), std::size_t(2));
        QCOMPARE(narrow.blocks.size(), std::size_t(2));
        QVERIFY(wide.blocks[1].colors);
        // Both rows point at the same color array rather than each holding its own.
        QCOMPARE(narrow.blocks[1].colors.get(), wide.blocks[1].colors.get());
        // Blocks are indexed from 0 here: blocks[0] is id 1 (RGB0 7, RGB11 255) and blocks[1] is
        // id 2 (9 and 254).
        QCOMPARE(wide.blocks[0].color(0), 7);
        QCOMPARE(wide.blocks[0].color(11), 255);
        QCOMPARE(wide.blocks[1].color(0), 9);
        QCOMPARE(wide.blocks[1].color(11), 254);
        QCOMPARE(wide.blocks[1].color(12), 0);  // past the table
        QCOMPARE(narrow.blocks[1].color(0), 9);
        QCOMPARE(narrow.blocks[1].color(11), 0);  // past its 4 LEDs
    }

    void problems_name_row_and_reason()
    {
        // Row 7 is at box 0, port 0 with LED_Num 0, and row 8 at box 2, port 3. Both name RGB_0,
        // whose one block runs off the timeline.
        const QString path = dir.filePath("named.db");
        QVERIFY(make_file(path, {block_table(12), device("7, 4, 0, 0, 'Orbix Plus', 'RGB_0', 0"),
                                 block("1, 0, 2000000000, 2000000000, 0, 0"), device("8, 4, 2, 3, 'Orbix Plus', 'RGB_0', 12")}));
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        QStringList lines;
        // Only stored row 7 finds a place, in row 0.
        QCOMPARE(open_project(project, path, nullptr, &lines), std::vector<int>{0});
        // Block problems come first, for each stored row in turn, even for row 8, which then turns
        // out to have no place. The LED-count and set-up lines follow.
        QCOMPARE(lines, (QStringList{
                            "row 7 (box 0, port 0): block 1 skipped: Frame 2000000000 and Width 2000000000 leave the "
                            "timeline (5..2005)",
                            "row 8 (box 2, port 3): block 1 skipped: Frame 2000000000 and Width 2000000000 leave the "
                            "timeline (5..2005)",
                            "row 7 (box 0, port 0): LED count 0 in the file does not fit the device's 12 LEDs; 12 used",
                            "row 8 (box 2, port 3): not in the current set-up"}));
    }

    // What a damaged cell held is said as SQLite stored it, whatever its
    // kind: a real, text, a blob, an integer out of range.
    void damaged_cells_are_named_as_stored()
    {
        const QString path = dir.filePath("cells.db");
        // Each block has one damaged cell, of the kinds SQLite keeps apart: a real, text, a blob,
        // and an integer past the color range.
        QVERIFY(make_file(path, {block_table(12), device("7, 4, 0, 0, 'Orbix Plus', 'RGB_0', 12"),
                                 block("1, 0, 2.5, 20, 0, 0"), block("2, 0, 25, 'abc', 0, 0"),
                                 block("3, x'00ff', 45, 10, 0, 0"), block("4, 0, 55, 10, 'red', 0"),
                                 block("5, 0, 65, 10, 16777216, 0"), block("'x', 0, 75, 10, 0, 0"),
                                 block("6, 0, 85, 10, 1.0, 0"), block("7, 0, 95, 10, 0, x'0a'"),
                                 block("8, 0, 105, 10, 'a very long text that goes on and on', 0")}));
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        QStringList lines;
        // Each line quotes the cell as SQLite stored it. Long text is cut and ends in "...".
        QCOMPARE(open_project(project, path, nullptr, &lines), std::vector<int>{0});
        // 1.0 in an int column is stored as 1, so block 6 loads.
        QCOMPARE(lines, (QStringList{
                            "row 7 (box 0, port 0): block 1 skipped: Frame '2.5' is not a number",
                            "row 7 (box 0, port 0): block 2 skipped: Width 'abc' is not a number",
                            "row 7 (box 0, port 0): block 3 skipped: Motion '' is not a number",
                            "row 7 (box 0, port 0): block 4 skipped: LED 0 color 'red' is not 0..16777215",
                            "row 7 (box 0, port 0): block 5 skipped: LED 0 color 16777216 is not 0..16777215",
                            "row 7 (box 0, port 0): block 7 skipped: LED 11 color '\n' is not 0..16777215",
                            "row 7 (box 0, port 0): block 8 skipped: LED 0 color 'a very long text that go...' is not "
                            "0..16777215",
                            "row 7 (box 0, port 0): block 'x' skipped: the id is not a block number 1..999"}));
        // Only block 6 loads: Frame 85 + Width 10 spans 85 to 95.
        QCOMPARE(row_blocks(0), QString("85-95"));
    }

    void non_project_files_are_refused_data()
    {
        QTest::addColumn<QString>("kind");
        // Each reason is a piece of text the error must contain.
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << "text" << "not a database file";
        // An empty file is "not a project file", not "not a database file".
        QTest::newRow("empty file") << "empty" << "not a project file";
        QTest::newRow("damaged database") << "damaged" << "not a database file";
        QTest::newRow("database without Device") << "no-device" << "no Device table";
        QTest::newRow("missing file") << "missing" << "not found";
        QTest::newRow("folder") << "folder" << "folder";
        QTest::newRow("unreadable file") << "unreadable" << "Permission denied";
    }

    void non_project_files_are_refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = dir.filePath("refused-" + kind);
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "no-device") {
            // make_file always creates Device first, so this case drops it and leaves only another
            // table.
            QVERIFY(make_file(path, {"drop table Device", "create table Other(x int)"}));
        } else if (kind != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (kind == "text" || kind == "unreadable")
                f.write("id,Box,Device\n0,0,0\n");
            if (kind == "damaged")  // the right header, then noise
                f.write(QByteArray("SQLite format 3", 16) + QByteArray(4000, '\x5a'));
            f.close();
            // With no permission bits left, only root could still read the file.
            if (kind == "unreadable")
                QVERIFY(QFile::setPermissions(path, {}));
        }
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 1005, 1055);

        // Whoever runs it, the unreadable file is read by a user it is closed to.
        QString error;
        // The check starts from stale data: one row and one problem. read_project must clear both
        // even when it fails, or the text says so.
        const bool read = as_unprivileged([&](QString &why) {
            ProjectData data;
            data.rows.resize(1);
            data.problems << "stale";
            const bool ok = read_project(path, data, &why);
            if (!data.rows.empty() || !data.problems.isEmpty())
                why = "the data was not cleared: " + why;
            return ok;
        }, error);
        QVERIFY(!read);
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Refused with a reason, and the timeline is as it was.
        const bool refused = as_unprivileged([&](QString &why) {
            // open_project must load no row, give its reason, and leave 1005-1055 in place. As
            // root, all of this happens in the child's copy of the project.
            return open_project(project, path, &why).empty() && row_blocks(0) == "1005-1055";
        }, error);
        QVERIFY2(refused, qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void failed_save_keeps_the_previous_file_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("leftover folder in the way") << "leftover-folder" << "in the way";
        QTest::newRow("leftover journal folder in the way") << "leftover-journal-folder" << "in the way";
        QTest::newRow("target is a folder") << "target-folder" << "folder";
        QTest::newRow("parent is a file") << "parent-file" << "Not a directory";
        QTest::newRow("link loop") << "link-loop" << "symbolic links";
        QTest::newRow("read-only folder") << "read-only" << "Permission denied";
    }

    void failed_save_keeps_the_previous_file()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = dir.filePath("fail-" + kind);
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + "/keep.db";
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 5, 55);
        // The first save makes the file that every failing save must leave unchanged. before keeps
        // its bytes.
        QVERIFY(save_project(project, path));
        const QByteArray before = contents(path);
        QStringList expected_leftovers;
        if (kind == "leftover-folder") {
            // A non-empty folder sits where the save's temporary file goes. It must stay, as the
            // leftovers check expects.
            QVERIFY(QDir().mkpath(path + ".saving/blocker"));
            expected_leftovers << "keep.db.saving";
        } else if (kind == "leftover-journal-folder") {
            QVERIFY(QDir().mkpath(path + ".saving-journal"));
            expected_leftovers << "keep.db.saving-journal";
        } else if (kind == "target-folder") {
            path = folder + "/folder.db";
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "parent-file") {
            // keep.db is a file, so nothing can be created beneath it.
            path = folder + "/keep.db/inner.db";
        } else if (kind == "link-loop") {
            // a.db and b.db point at each other, so resolving either one loops.
            QVERIFY(QFile::link("b.db", folder + "/a.db"));
            QVERIFY(QFile::link("a.db", folder + "/b.db"));
            path = folder + "/a.db";
        } else if (kind == "read-only") {
            // Its owner is the user the save runs as (see as_unprivileged).
            if (::geteuid() == 0)
                QVERIFY(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0);
            // The owner may read and enter the folder but not write in it.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        // A second block changes the project, so an unchanged file shows the failed save left it
        // alone.
        put_block(0, 2, 55, 105);
        QString error;
        // A read-only folder stops only a user it applies to.
        const bool saved = kind == "read-only" ? as_unprivileged([&](QString &why) { return save_project(project, path, &why); }, error)
                                               : save_project(project, path, &error);
        // Write permission is given back so the folder can be removed along with the temporary
        // folder.
        if (kind == "read-only")
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(contents(folder + "/keep.db"), before);
        // Only the planted leftovers remain, so a failed save removes whatever it made.
        QCOMPARE(saving_leftovers(folder), expected_leftovers);
        // The folder at the target path is not replaced and stays empty.
        if (kind == "target-folder")
            QVERIFY(QFileInfo(path).isDir() && QDir(path).isEmpty());
    }

    void save_clears_an_interrupted_save()
    {
        const QString folder = dir.filePath("interrupted");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/p.db";
        // Files left by a save that stopped midway: the temporary file and its SQLite side files,
        // each with 1024 filler bytes. Each QFile closes when it leaves scope.
        for (const char *suffix : {".saving", ".saving-journal", ".saving-wal", ".saving-shm"}) {
            QFile f(path + suffix);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1024, '\x01'));
        }
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 105, 155);
        QString error;
        // The save must clear these rather than fail on them or read from them.
        QVERIFY2(save_project(project, path, &error), qPrintable(error));
        QVERIFY(saving_leftovers(folder).isEmpty());
        ProjectData data;
        QVERIFY2(read_project(path, data, &error), qPrintable(error));
        QCOMPARE(int(data.rows.size()), 1);
        QCOMPARE(int(data.rows[0].blocks.size()), 1);
        QCOMPARE(data.rows[0].blocks[0].frame, 105);
    }

    void save_keeps_links_and_permissions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");  // of the existing target
        // The mode given to the existing target; -1 for the dangling link, where no target exists.
        QTest::newRow("plain file") << "plain" << 0640;
        QTest::newRow("read-only file") << "plain" << 0444;
        QTest::newRow("link") << "link" << 0640;
        QTest::newRow("link to a link") << "chain" << 0604;
        QTest::newRow("dangling link") << "dangling" << -1;
    }

    void save_keeps_links_and_permissions()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        // Each row gets its own folder, so files and links of different rows never meet.
        const QString base = dir.filePath(QString("links-%1-%2").arg(kind).arg(mode));
        const QString real_dir = base + "/real", link_dir = base + "/links";
        QVERIFY(QDir().mkpath(real_dir) && QDir().mkpath(link_dir));
        const QString target = real_dir + "/project.db";
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 5, 55);
        if (kind != "dangling") {
            QVERIFY(save_project(project, target));
            // The first save's file gets the mode under test. 0444 has no write bit, even for the
            // owner.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        }
        QString path = target;
        if (kind != "plain") {
            path = link_dir + "/open.db";
            // Links hold relative paths: links/open.db → ../real/project.db, or for a chain
            // links/open.db → middle.db → ../real/project.db. The dangling link points at a file
            // not yet made.
            QVERIFY(QFile::link("../real/project.db", kind == "chain" ? link_dir + "/middle.db" : path));
            if (kind == "chain")
                QVERIFY(QFile::link("middle.db", path));
        }
        put_block(0, 2, 55, 105);
        QString error;
        // Saving through the link writes the real file at the end of the chain.
        QVERIFY2(save_project(project, path, &error), qPrintable(error));
        // The link stays a link, and the target stays a regular file.
        if (kind != "plain")
            QVERIFY(is_link(path));
        QVERIFY(!is_link(target));
        // The target keeps its mode, even 0444.
        if (mode >= 0)
            QCOMPARE(mode_of(target), mode_t(mode));
        ProjectData data;
        QVERIFY2(read_project(target, data, &error), qPrintable(error));
        QCOMPARE(int(data.rows.size()), 1);
        QCOMPARE(int(data.rows[0].blocks.size()), 2);
        // No temporary file is left in either folder.
        QVERIFY(saving_leftovers(real_dir).isEmpty());
        QVERIFY(saving_leftovers(link_dir).isEmpty());
    }

    // What the file says about a row that the device on its port now
    // contradicts loads as far as it fits, and the load report says so.
    void a_row_that_differs_from_its_device_is_reported_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("lines");
        // Saved from a 12-LED Orbix Plus; the port now has a 54-LED Orbix Quad.
        QTest::newRow("12-LED row onto a 54-LED device")
            << QStringList{block_table(12), device("0, 4, 0, 0, 'Orbix Plus', 'RGB_0', 12"), block("1, 0, 5, 50, 255, 255")}
            << QStringList{"row 0 (box 0, port 0): the file has colors for 12 LEDs, the device has 54; LEDs 13 to 54 are black",
                           "row 0 (box 0, port 0): saved for Orbix Plus, loaded onto this port's Orbix Quad; a save stores "
                           "it as Orbix Quad"};
        // The file's own name of the Orbix Quad's code is "Triad 20".
        QTest::newRow("LED_Num 1 with 54 color columns")
            << QStringList{block_table(54), device("0, 4, 0, 0, 'Triad 20', 'RGB_0', 1"), block("1, 0, 5, 50, 255, 255")}
            << QStringList{"row 0 (box 0, port 0): LED_Num 1 does not match the 54 colors of block table RGB_0; 1 read",
                           "row 0 (box 0, port 0): the file has colors for 1 LEDs, the device has 54; LEDs 2 to 54 are black"};
    }
    void a_row_that_differs_from_its_device_is_reported()
    {
        QFETCH(QStringList, sql);
        QFETCH(QStringList, lines);
        const QString path = dir.filePath("differs.db");
        QVERIFY(make_file(path, sql));
        set_rows(1);
        // The port's device is now type 17 with 54 LEDs.
        set_row(0, 0, 0, 17, 54);
        QStringList problems;
        QString error;
        // Row 0 loads despite the differences; they are only reported.
        QCOMPARE(open_project(project, path, &error, &problems), std::vector<int>{0});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(problems, lines);
        // Loaded as far as it fits; the row stays the device it is.
        QCOMPARE(row_blocks(0), QString("5-55"));
        // RGB0 = 255 reads as red 255 on LED 0 of block 1.
        QCOMPARE(model().led(0, 0, 1, 0).r, 255);
        QCOMPARE(model().rows[0].type, 17);
        QCOMPARE(model().rows[0].led_count, 54);
    }

    // An interrupted write leaves a hot journal; one whose header is
    // damaged cannot be rolled back, so the file is said to be damaged (not
    // "readonly", which is how SQLite refuses a reader the roll-back), and
    // neither file is touched.
    void a_file_with_a_damaged_hot_journal_is_said_to_be_damaged()
    {
        const QString path = dir.filePath("journal.db");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 5, 55);
        QVERIFY(save_project(project, path));
        {
            // A journal beside the file marks an interrupted write. This one holds filler, not a
            // valid journal header.
            QFile journal(path + "-journal");
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(2048, '\x5a'));
        }
        // Both files' bytes are kept to show the read changes neither.
        const QByteArray before = contents(path), journal_before = contents(path + "-journal");
        ProjectData data;
        QString error;
        QVERIFY(!read_project(path, data, &error));
        QVERIFY2(error.contains("damaged") && error.contains("journal.db-journal"), qPrintable(error));
        QVERIFY2(!error.contains("readonly"), qPrintable(error));
        QCOMPARE(contents(path), before);
        QCOMPARE(contents(path + "-journal"), journal_before);
    }

    // A WAL-mode file (made so by another SQLite program) is read, and
    // nothing is left beside it; the file itself stays as it was.
    void a_wal_file_is_read_without_leaving_side_files()
    {
        const QString path = dir.filePath("wal.db");
        set_rows(1);
        set_row(0, 0, 0, 1, 12);
        put_block(0, 1, 105, 155);
        QVERIFY(save_project(project, path));
        // Switching to WAL writes into the file header. When the inspect connection closes, SQLite
        // folds the log back in and removes the -wal and -shm files, as the next check confirms.
        QCOMPARE(query(path, "PRAGMA journal_mode=WAL"), QStringList{"wal"});
        QVERIFY(!QFile::exists(path + "-wal") && !QFile::exists(path + "-shm"));
        const QByteArray before = contents(path);
        QCOMPARE(int(before.at(19)), 2);  // the header says: read through a WAL

        ProjectData data;
        QString error;
        QVERIFY2(read_project(path, data, &error), qPrintable(error));
        QCOMPARE(int(data.rows.size()), 1);
        QCOMPARE(int(data.rows[0].blocks.size()), 1);
        QCOMPARE(data.rows[0].blocks[0].frame, 105);
        QVERIFY(!QFile::exists(path + "-wal"));
        QVERIFY(!QFile::exists(path + "-shm"));
        // The file stays byte for byte as it was, WAL flag included.
        QCOMPARE(contents(path), before);
    }

    void missing_file_loads_nothing()
    {
        set_rows(1);
        // A path with no file loads no row.
        QVERIFY(open_project(project, dir.filePath("nope.db")).empty());
    }
};

QTEST_GUILESS_MAIN(TstProjectDb)
#include "tst_project_db.moc"
