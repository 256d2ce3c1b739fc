#include "storage/project_db.h"
#include "app/logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/durable_file.h"
#include "devices/catalogue.h"
#include "timeline/model.h"

namespace hd {

namespace {

const char *const kFileTypeNames[19] = {
    "",           "Orbix Plus", "Glacio Orbix RGB", "Clara Plus", "Orbix Duo", "Orbix Triad", "Tessel",
    "K20 GT",     "Vane360 Plus", "KX40-D5 Plus",   "Q4 Plus",    "GFX Plus",  "Glint Plus",  "Q5 Plus",
    "Q6 Plus",    "Glow Fitting", "AquaMem",        "Triad 20",   "Orbix Quad"};

// A connection of its own per call: Qt connections belong to one thread.
class Connection {
public:
    enum class Mode {
        Write,
        // Reading opens the file read-only, so a look at a file never changes it.
        Read,
        // Read-only without locks or side files: a WAL-mode file read the
        // usual way gets -wal and -shm files beside it that a reader cannot
        // take away again. Only for a file no one else has open.
        ReadUnchanging,
    };
    explicit Connection(const QString &path, Mode mode = Mode::Write)
        : name_(QStringLiteral("halodraft-project-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        if (mode == Mode::ReadUnchanging) {
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            db.setDatabaseName(path);
            if (mode == Mode::Read)
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        ok_ = db.open();
        if (!ok_)
            error_ = db.lastError().text();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
    QString error_;
    bool ok_ = false;
};

struct SavedBlock {
    int id = 0, motion = 0, frame = 0, width = 0;
    std::vector<int> colors;
};
struct SavedRow {
    int kind = 0, box = 0, port = 0, type = 0, leds = 1;
    QString name;
    std::vector<SavedBlock> blocks;
};

// Copies what a save needs while holding the shared guard, so the disk work
// happens without it.
std::vector<SavedRow> snapshot(const Project &project)
{
    ReadLock lock(project.guard());
    const BlockTables &t = project.tables();
    const ProjectModel &m = project.model();
    const int z = m.zoom < 1 ? 1 : m.zoom;
    std::vector<SavedRow> rows;
    for (int r = 0; r < t.device_row_count && r < kMaxRows; ++r) {
        const RowRecord &rec = m.rows[r];
        SavedRow row;
        row.kind = rec.kind;
        row.box = rec.box;
        row.port = rec.port;
        row.type = rec.type;
        row.leds = std::clamp(rec.led_count, 1, kMaxLeds);
        row.name = clean_row_name(QString::fromStdString(rec.name));
        for (int j = 1; j < t.block_count[r] && j < kBlockSlots; ++j) {
            SavedBlock b;
            b.colors.reserve(std::size_t(row.leds));
            b.id = j;
            b.motion = t.block_motion[r][j];
            const int x1 = t.block_x1[r][j], x2 = t.block_x2[r][j];
            b.frame = z == 1 ? x1 : (x1 - kOrigin) / z + kOrigin;
            b.width = z == 1 ? x2 - x1 : (x2 - x1) / z;
            const BlockColors *c = m.block_colors(rec.box, rec.port, j);
            for (int k = 0; k < row.leds; ++k)
                if (c && k < c->count)
                    b.colors.push_back(c->b()[k] * 65536 + c->g()[k] * 256 + c->r()[k]);
                else
                    b.colors.push_back(0);
            row.blocks.push_back(std::move(b));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- reading -------------------------------------------------------------

constexpr int kFileBoxes = 16;            // boxes a project row may name
constexpr int kMaxDeviceId = 999;
constexpr int kMaxTableRows = 2 * kBlockSlots;  // rows read from one block table
constexpr int kMaxProblems = 200;         // lines kept; the rest are counted

// A cell that should hold an integer. SQLite hands back integers as
// qlonglong; text, blobs and reals (which the driver gives as text) are not
// numbers here, whatever they look like.
enum class Cell { Number, Null, NotNumber };

Cell cell(const QVariant &v, qint64 &out)
{
    if (v.isNull())
        return Cell::Null;
    switch (v.userType()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::UInt:
        out = v.toLongLong();
        return Cell::Number;
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(LLONG_MAX))
            return Cell::NotNumber;
        out = v.toLongLong();
        return Cell::Number;
    default:
        return Cell::NotNumber;
    }
}

// A stored (box, port) into `box` and `port`; empty when it is a box's port
// or the keyboard row's own address (box 16, port 0), else why it is not.
QString address_problem(const QVariant &boxv, const QVariant &portv, qint64 &box, qint64 &port)
{
    const bool keyboard_address = cell(boxv, box) == Cell::Number && box == kKeyboardBox &&
                                  cell(portv, port) == Cell::Number && port == kKeyboardPort;
    if (!keyboard_address && (cell(boxv, box) != Cell::Number || box < 0 || box >= kFileBoxes))
        return QStringLiteral(" skipped: the box is not 0..%1").arg(kFileBoxes - 1);
    if (cell(portv, port) != Cell::Number || port < 0 || port >= kPorts)
        return QStringLiteral(" skipped: the port is not 0..%1").arg(kPorts - 1);
    return QString();
}

// A stored value as a message shows it; long hostile text is cut short.
QString shown(const QVariant &v)
{
    qint64 n = 0;
    switch (cell(v, n)) {
    case Cell::Null:
        return QStringLiteral("NULL");
    case Cell::Number:
        return QString::number(n);
    case Cell::NotNumber:
        break;
    }
    QString text = v.toString();
    if (text.size() > 24)
        text = text.left(24) + QStringLiteral("...");
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Keeps a damaged file from producing an endless report.
struct Problems {
    QStringList &lines;
    int dropped = 0;
    void add(const QString &line)
    {
        if (lines.size() < kMaxProblems)
            lines << line;
        else
            ++dropped;
    }
    void finish()
    {
        if (dropped > 0)
            lines << QStringLiteral("%1 more problems not listed").arg(dropped);
    }
};

// One row of a block table, checked on its own. Whether it loads also
// depends on the Device row (how many colors it reads) and on the blocks
// accepted before it.
struct Entry {
    qint64 id = LLONG_MAX;  // LLONG_MAX: not a block number, sorts last
    QString id_text;        // set for a bad id; a good one shows as its number
    QString damage;         // why it cannot load at all
    int motion = 0, frame = 0, width = 0;
    ColorsRef colors;    // one per color column of the table
    int color_count = 0;  // the usable ones: up to the first unusable one
    int bad_color = INT_MAX;  // LED of the first unusable color
    QString bad_color_text;
};

struct TableRead {
    QString error;  // the table cannot be used
    int color_columns = 0;  // RGB0 .. RGB(n-1): the LEDs the table has room for
    std::vector<Entry> entries;  // by id; bad ids last
    bool truncated = false;
    QString stopped;  // the read failed after these entries
};

// A read-only connection of SQLite's own for the block tables, opened as the
// QtSql one is (immutable for a WAL file no one has open).
class BlockReader {
public:
    BlockReader(const QString &path, bool unchanging)
    {
        const QByteArray name = unchanging ? (QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                                              QStringLiteral("?immutable=1"))
                                                 .toUtf8()
                                           : QFile::encodeName(path);
        // The connection lives on one thread for one read: without its
        // mutex, each of the millions of cell reads is not a lock and an
        // unlock.
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (unchanging ? SQLITE_OPEN_URI : 0);
        if (sqlite3_open_v2(name.constData(), &db_, flags, nullptr) != SQLITE_OK) {
            error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            return;
        }
        // Each table is read once, front to back: a few pages of cache do.
        // A large cache's pages would lie between the colors being read and
        // stay, half used, in the memory the editor keeps.
        sqlite3_exec(db_, "pragma cache_size = 64", nullptr, nullptr, nullptr);
    }
    ~BlockReader() { sqlite3_close(db_); }
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;
    sqlite3 *db() const { return error_.isEmpty() ? db_ : nullptr; }
    QString error() const { return error_; }

private:
    sqlite3 *db_ = nullptr;
    QString error_;
};

// A statement that finalizes itself.
struct Statement {
    sqlite3_stmt *s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// A cell as QtSql would hand it over, for the messages about damaged cells.
QVariant column_value(sqlite3_stmt *s, int col)
{
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, col)));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(s, col)), sqlite3_column_bytes(s, col));
    default:  // text, and reals as their text
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col)), sqlite3_column_bytes(s, col));
    }
}

// cell() of a column without building a value.
Cell column_cell(sqlite3_stmt *s, int col, qint64 &out)
{
    // One call into the statement per cell; the value is read in place.
    sqlite3_value *v = sqlite3_column_value(s, col);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return Cell::Number;
    case SQLITE_NULL:
        return Cell::Null;
    default:
        return Cell::NotNumber;
    }
}

TableRead read_table(const BlockReader &reader, const QString &table)
{
    TableRead t;
    sqlite3 *db = reader.db();
    if (!db) {
        t.error = reader.error();
        return t;
    }
    Statement q;
    // `table` passed valid_block_table(), so it cannot shape the statement.
    const QByteArray sql = QStringLiteral("select * from '%1' limit %2").arg(table).arg(kMaxTableRows + 1).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &q.s, nullptr) != SQLITE_OK) {
        t.error = QString::fromUtf8(sqlite3_errmsg(db));
        return t;
    }
    // Column names are found as QSqlRecord finds them: the first of that
    // name, whatever its case.
    const int columns = sqlite3_column_count(q.s);
    // The names are made once: looking up 180 color columns must not build
    // each column's name again for every one of them.
    QStringList column_names;
    column_names.reserve(columns);
    for (int c = 0; c < columns; ++c)
        column_names << QString::fromUtf8(sqlite3_column_name(q.s, c));
    auto index_of = [&](const QString &name) {
        for (int c = 0; c < columns; ++c)
            if (name.compare(column_names[c], Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int c_id = index_of(QStringLiteral("id"));
    const int c_motion = index_of(QStringLiteral("Motion"));
    const int c_frame = index_of(QStringLiteral("Frame"));
    const int c_width = index_of(QStringLiteral("Width"));
    if (c_id < 0 || c_frame < 0 || c_width < 0) {
        t.error = QStringLiteral("it has no id, Frame or Width column");
        return t;
    }
    std::vector<int> color_col;
    std::size_t color_count = 0;
    for (int k = 0; k < kMaxLeds; ++k) {
        color_col.push_back(index_of(QStringLiteral("RGB%1").arg(k)));
        if (color_col.back() >= 0)
            color_count = std::size_t(k) + 1;
    }
    color_col.resize(color_count);
    t.color_columns = int(color_count);

    // A saved table holds up to 999 blocks: room for them up front, so the
    // colors are not moved again and again as they grow.
    t.entries.reserve(std::size_t(kMaxBlocksPerRow));

    const qint64 end = timeline_end(1);
    int read = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(q.s)) == SQLITE_ROW) {
        if (++read > kMaxTableRows) {
            t.truncated = true;
            break;
        }
        Entry e;
        qint64 v = 0;
        if (column_cell(q.s, c_id, v) != Cell::Number || v < 1 || v > kMaxBlocksPerRow) {
            e.id_text = shown(column_value(q.s, c_id));
            e.damage = QStringLiteral("the id is not a block number 1..%1").arg(kMaxBlocksPerRow);
            t.entries.push_back(std::move(e));
            continue;
        }
        e.id = v;
        qint64 frame = 0, width = 0, motion = 0;
        const Cell fc = column_cell(q.s, c_frame, frame), wc = column_cell(q.s, c_width, width);
        const Cell mc = c_motion < 0 ? Cell::Null : column_cell(q.s, c_motion, motion);
        if (fc != Cell::Number)
            e.damage = QStringLiteral("Frame %1 is not a number").arg(shown(column_value(q.s, c_frame)));
        else if (wc != Cell::Number)
            e.damage = QStringLiteral("Width %1 is not a number").arg(shown(column_value(q.s, c_width)));
        else if (mc == Cell::NotNumber)
            e.damage = QStringLiteral("Motion %1 is not a number").arg(shown(column_value(q.s, c_motion)));
        // Compared without adding, so no value can overflow.
        else if (frame < kOrigin || frame >= end || width < 1 || width > end - frame)
            e.damage = QStringLiteral("Frame %1 and Width %2 leave the timeline (%3..%4)")
                           .arg(frame).arg(width).arg(kOrigin).arg(end);
        if (!e.damage.isEmpty()) {
            t.entries.push_back(std::move(e));
            continue;
        }
        e.frame = int(frame);
        e.width = int(width);
        e.motion = mc == Cell::Number && motion != 0 ? 1 : 0;
        // Read straight into the block the model can take as it is.
        e.colors = ColorsRef::make(std::max(int(color_count), 1));
        BlockColors *out = e.colors.fill();
        for (std::size_t k = 0; k < color_count; ++k, ++e.color_count) {
            if (color_col[k] < 0)  // a missing column reads black
                continue;
            qint64 c = 0;
            const Cell cc = column_cell(q.s, color_col[k], c);
            if (cc == Cell::Null) {
                continue;
            } else if (cc == Cell::Number && c >= 0 && c <= 0xFFFFFF) {
                out->r()[k] = std::uint8_t(c & 255);
                out->g()[k] = std::uint8_t((c >> 8) & 255);
                out->b()[k] = std::uint8_t((c >> 16) & 255);
            } else {
                e.bad_color = int(k);
                e.bad_color_text = shown(column_value(q.s, color_col[k]));
                break;
            }
        }
        t.entries.push_back(std::move(e));
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        if (t.entries.empty()) {
            t.error = why;
            return t;
        }
        t.stopped = why;
    }
    std::stable_sort(t.entries.begin(), t.entries.end(),
                     [](const Entry &a, const Entry &b) { return a.id < b.id; });
    // Without a primary key a file can repeat an id; the first one read wins.
    for (std::size_t i = 1; i < t.entries.size(); ++i)
        if (t.entries[i].id != LLONG_MAX && t.entries[i].id == t.entries[i - 1].id)
            t.entries[i].damage = QStringLiteral("the id is used twice");
    return t;
}

// The blocks one Device row gets from its table: damaged ones are skipped,
// the rest fill slots 1, 2, 3 ... and each starts where the last one ended.
void take_blocks(const TableRead &t, StoredRow &row, const QString &prefix, Problems &problems)
{
    const int want = row.leds > 0 ? row.leds : kMaxLeds;
    row.blocks.reserve(std::min(t.entries.size(), std::size_t(kMaxBlocksPerRow)));
    int last_end = kOrigin;
    for (const Entry &e : t.entries) {
        // Only a skipped block needs its message, so a sound file builds none.
        auto block = [&] {
            const QString id = e.id == LLONG_MAX ? e.id_text : QString::number(e.id);
            return QStringLiteral("%1: block %2 skipped: ").arg(prefix, id);
        };
        if (!e.damage.isEmpty()) {
            problems.add(block() + e.damage);
            continue;
        }
        if (e.bad_color < want) {
            problems.add(block() + QStringLiteral("LED %1 color %2 is not 0..16777215").arg(e.bad_color).arg(e.bad_color_text));
            continue;
        }
        if (e.frame < last_end) {
            problems.add(block() + QStringLiteral("it overlaps the block before it"));
            continue;
        }
        if (int(row.blocks.size()) >= kMaxBlocksPerRow) {
            problems.add(QStringLiteral("%1: blocks after the %2th not read").arg(prefix).arg(kMaxBlocksPerRow));
            break;
        }
        StoredBlock b;
        b.id = int(e.id);
        b.motion = e.motion;
        b.frame = e.frame;
        b.width = e.width;
        b.colors = e.colors;
        b.color_count = std::min(want, e.color_count);
        last_end = e.frame + e.width;
        row.blocks.push_back(std::move(b));
    }
    if (!t.stopped.isEmpty())
        problems.add(QStringLiteral("%1: block table %2 is damaged; the rest was not read: %3").arg(prefix, row.table, t.stopped));
    if (t.truncated)
        problems.add(QStringLiteral("%1: block table %2 has more than %3 rows; the rest were not read")
                         .arg(prefix, row.table).arg(kMaxTableRows));
}

constexpr int kMaxNameEntries = 4 * kMaxRows;  // RowName rows read
constexpr int kMaxStoredNameChars = 200;       // read of one stored name, before cleaning

struct NameEntry {
    qint64 row = -1;  // the Device id it was saved with; -1 when not a number
    int box = 0, port = 0;
    QString name;
};

// True when the file has a table of that name (SQLite names ignore case).
bool has_table(const QSqlDatabase &db, const QString &name, QString &why)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name=? collate nocase"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        why = q.lastError().text();
        return false;
    }
    return q.value(0).toLongLong() > 0;
}

// The RowName table, when there is one. A file from before names has none;
// a damaged one costs the names, never the rows.
std::vector<NameEntry> read_names(const QSqlDatabase &db, Problems &problems)
{
    std::vector<NameEntry> out;
    QString why;
    if (!has_table(db, QStringLiteral("RowName"), why)) {
        if (!why.isEmpty())
            problems.add(QStringLiteral("row names not read: %1").arg(why));
        return out;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A hostile file could hold a name of any length: only its start is read.
    if (!q.exec(QStringLiteral("select Row, Box, Port, substr(Name, 1, %1), typeof(Name) from RowName limit %2")
                    .arg(kMaxStoredNameChars)
                    .arg(kMaxNameEntries + 1))) {
        problems.add(QStringLiteral("row names not read: %1").arg(q.lastError().text()));
        return out;
    }
    int read = 0;
    while (q.next()) {
        if (++read > kMaxNameEntries) {
            problems.add(QStringLiteral("row names after the %1th not read").arg(kMaxNameEntries));
            break;
        }
        const QVariant rowv = q.value(0), boxv = q.value(1), portv = q.value(2), namev = q.value(3);
        const QString prefix = QStringLiteral("name of row %1 (box %2, port %3)").arg(shown(rowv), shown(boxv), shown(portv));
        qint64 row = 0, box = 0, port = 0;
        if (const QString why = address_problem(boxv, portv, box, port); !why.isEmpty()) {
            problems.add(prefix + why);
            continue;
        }
        if (q.value(4).toString() != QLatin1String("text")) {
            if (!namev.isNull())
                problems.add(prefix + QStringLiteral(" skipped: the name is not text"));
            continue;
        }
        NameEntry e;
        e.row = cell(rowv, row) == Cell::Number ? row : -1;
        e.box = int(box);
        e.port = int(port);
        e.name = clean_row_name(namev.toString());
        if (!e.name.isEmpty())
            out.push_back(std::move(e));
    }
    if (q.lastError().isValid())
        problems.add(QStringLiteral("row names: the table is damaged; the rest was not read: %1").arg(q.lastError().text()));
    return out;
}

// Each stored row takes the name saved for its box and port, the one saved
// with its own id first; a name whose box and port no row of the file has
// is dropped.
void give_names(std::vector<StoredRow> &rows, const std::vector<NameEntry> &names, Problems &problems)
{
    std::vector<bool> used(names.size(), false);
    for (StoredRow &row : rows) {
        const NameEntry *pick = nullptr;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const NameEntry &e = names[i];
            if (e.box != row.box || e.port != row.port)
                continue;
            used[i] = true;
            if (!pick || (e.row == row.id && pick->row != row.id))
                pick = &e;
        }
        if (pick)
            row.name = pick->name;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!used[i])
            // In one pass, so a "%2" in a name stays as it is.
            problems.add(QStringLiteral("name \"%1\" (box %2, port %3) dropped: no row of the file is on that port")
                             .arg(names[i].name, QString::number(names[i].box), QString::number(names[i].port)));
}

// Checks the file itself before SQLite sees it, for a reason a person can
// act on. False with `why` when it cannot be a project.
bool readable_database(const QString &path, QString &why, bool &wal)
{
    wal = false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        why = errno == ENOENT ? QStringLiteral("file not found") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = QStringLiteral("it is a folder, not a project file");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("not a regular file");
        return false;
    }
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = QStringLiteral("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    char head[20];
    ssize_t n;
    do
        n = ::read(fd, head, sizeof head);
    while (n < 0 && errno == EINTR);
    const int read_errno = errno;
    ::close(fd);
    if (n < 0) {
        why = QStringLiteral("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(read_errno)));
        return false;
    }
    if (n == 0) {
        why = QStringLiteral("not a project file (empty file)");
        return false;
    }
    if (n < 16 || std::memcmp(head, "SQLite format 3", 16) != 0) {
        why = QStringLiteral("not a database file");
        return false;
    }
    // The file format's read version: 2 means it is read through a WAL.
    wal = n >= 20 && head[19] == 2;
    return true;
}

// ---- saving --------------------------------------------------------------

// Writes the rows into the new, empty file at `path`.
bool write_rows(const QString &path, const std::vector<SavedRow> &rows, QString &why)
{
    Connection conn(path);
    if (!conn.ok()) {
        why = conn.error();
        return false;
    }
    QSqlDatabase db = conn.db();
    QSqlQuery q(db);
    bool ok = true;
    auto check = [&](bool done) {
        if (!done && ok) {
            ok = false;
            why = q.lastError().text();
        }
    };
    // The file is only renamed into place once complete and flushed, so
    // SQLite's own journal and syncs would only slow the save down.
    check(q.exec(QStringLiteral("PRAGMA journal_mode=OFF")));
    check(q.exec(QStringLiteral("PRAGMA synchronous=OFF")));
    if (ok && !db.transaction()) {
        ok = false;
        why = db.lastError().text();
    }
    if (ok)
        check(q.exec(QStringLiteral(
            "create table Device(id int primary key, Product int, Box int, Device int, "
            "DeviceType char, RGB char, LED_Num int)")));
    // Prepared once and bound per row: preparing each insert again costs far
    // more than the insert itself on a large project.
    QSqlQuery device(db);
    if (ok && !device.prepare(QStringLiteral(
                  "INSERT INTO Device (id,Product,Box,Device,DeviceType,RGB,LED_Num) VALUES(?,?,?,?,?,?,?)"))) {
        ok = false;
        why = device.lastError().text();
    }
    QSqlQuery insert(db);
    auto step = [&](QSqlQuery &query) {
        if (!query.exec() && ok) {
            ok = false;
            why = query.lastError().text();
        }
    };
    for (std::size_t r = 0; r < rows.size() && ok; ++r) {
        const SavedRow &row = rows[r];
        const QString table = QStringLiteral("RGB_%1").arg(r);
        device.bindValue(0, int(r));
        device.bindValue(1, row.kind);
        device.bindValue(2, row.box);
        device.bindValue(3, row.port);
        device.bindValue(4, file_type_name(row.type));
        device.bindValue(5, table);
        device.bindValue(6, row.leds);
        step(device);
        QString columns;
        for (int k = 0; k < row.leds; ++k)
            columns += QStringLiteral(", RGB%1 int").arg(k);
        if (ok)
            check(q.exec(QStringLiteral("create table '%1'(id int primary key ,Motion int ,Frame int, Width int%2)")
                             .arg(table, columns)));
        if (!ok || row.blocks.empty())
            continue;
        // Named marks: QtSql binds a name with one lookup, while a position
        // costs it a new string per value, which dominates a large save.
        static const QStringList marks = [] {
            QStringList names{QStringLiteral(":id"), QStringLiteral(":m"), QStringLiteral(":f"), QStringLiteral(":w")};
            for (int k = 0; k < kMaxLeds; ++k)
                names << QStringLiteral(":c%1").arg(k);
            return names;
        }();
        const int values = 4 + row.leds;
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES(%2)").arg(table, marks.mid(0, values).join(QLatin1Char(','))))) {
            ok = false;
            why = insert.lastError().text();
            break;
        }
        for (std::size_t i = 0; i < row.blocks.size() && ok; ++i) {
            const SavedBlock &b = row.blocks[i];
            insert.bindValue(marks[0], b.id);
            insert.bindValue(marks[1], b.motion);
            insert.bindValue(marks[2], b.frame);
            insert.bindValue(marks[3], b.width);
            // Every block of a row carries row.leds colors (see snapshot).
            for (int k = 0; k < row.leds; ++k)
                insert.bindValue(marks[4 + k], b.colors[std::size_t(k)]);
            step(insert);
        }
    }
    // Names only for the rows that have one; the table is there either way,
    // so a file saved without names still says it has none.
    if (ok)
        check(q.exec(QStringLiteral("create table RowName(Row INTEGER, Box INTEGER, Port INTEGER, Name TEXT)")));
    QSqlQuery name(db);
    if (ok && !name.prepare(QStringLiteral("INSERT INTO RowName (Row,Box,Port,Name) VALUES(?,?,?,?)"))) {
        ok = false;
        why = name.lastError().text();
    }
    for (std::size_t r = 0; r < rows.size() && ok; ++r) {
        if (rows[r].name.isEmpty())
            continue;
        name.bindValue(0, int(r));
        name.bindValue(1, rows[r].box);
        name.bindValue(2, rows[r].port);
        name.bindValue(3, rows[r].name);
        step(name);
    }
    // Statements left open would keep the commit from finishing cleanly.
    device.finish();
    insert.finish();
    name.finish();
    if (ok && !db.commit()) {
        ok = false;
        why = db.lastError().text();
    }
    if (!ok)
        db.rollback();
    if (why.isEmpty() && !ok)
        why = QStringLiteral("the database refused a write");
    return ok;
}

void unlink_quietly(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

}  // namespace

QString file_type_name(int code)
{
    return code >= 1 && code <= 18 ? QString::fromLatin1(kFileTypeNames[code]) : QString();
}

int file_type_code(const QString &name)
{
    for (int c = 1; c <= 18; ++c)
        if (name == QLatin1String(kFileTypeNames[c]))
            return c;
    return 0;
}

QString clean_row_name(const QString &name)
{
    QVector<uint> points = name.toUcs4();
    for (uint &c : points) {
        // A line break or a tab would break the one-line label.
        if (QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029)
            c = ' ';
        else if (c >= 0xD800 && c <= 0xDFFF)  // half a pair from a damaged file
            c = 0xFFFD;
    }
    QString text = QString::fromUcs4(points.constData(), points.size()).trimmed();
    points = text.toUcs4();
    if (points.size() > kMaxRowNameLength)
        text = QString::fromUcs4(points.constData(), kMaxRowNameLength).trimmed();
    return text;
}

bool valid_block_table(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^RGB_[0-9]{1,2}$"));
    return re.match(name).hasMatch();
}

bool save_project(const Project &project, const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        qCDebug(lcStorage) << "save_project failed" << path << why;
        // The reason only: whoever shows it names the file once.
        if (error)
            *error = why;
        return false;
    };
    const std::vector<SavedRow> rows = snapshot(project);
    QString why;
    // A link stays a link: the file it leads to is the one replaced.
    QString target;
    if (!durable::final_target(path, target, &why))
        return fail(why);
    int mode = -1;  // a new file gets the usual bits
    {
        struct stat st;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return fail(QStringLiteral("it is a folder"));
            if (!S_ISREG(st.st_mode))
                return fail(QStringLiteral("it is not a regular file"));
            mode = int(st.st_mode & 07777);
        } else if (errno != ENOENT) {
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    const QString temp = target + QStringLiteral(".saving");
    // SQLite would roll a stale hot journal back into the fresh temporary
    // file, so an interrupted save's side files go too.
    const QString files[] = {temp, temp + QStringLiteral("-journal"), temp + QStringLiteral("-wal"),
                             temp + QStringLiteral("-shm")};
    for (const QString &f : files)
        if (!durable::remove_stale(f, &why))
            return fail(why);
    // Owner-only while it is written (even a read-only target can be
    // replaced); the target's own bits come once the file is complete.
    if (!durable::create_new(temp, mode >= 0, &why)) {
        struct stat folder;
        if (::stat(QFile::encodeName(durable::folder_of(target)).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return fail(QStringLiteral("its folder does not exist"));
        return fail(QStringLiteral("cannot create a file in its folder: %1").arg(why));
    }
    auto discard = [&] {
        for (const QString &f : files)
            unlink_quietly(f);
    };
    if (!write_rows(temp, rows, why) || (mode >= 0 && !durable::set_mode(temp, mode, &why))) {
        discard();
        return fail(why);
    }
    if (!durable::sync_file(temp, &why)) {
        discard();
        return fail(why);
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return fail(why);
    }
    if (!durable::sync_folder(durable::folder_of(target), &why))
        return fail(QStringLiteral("written, but the folder could not be flushed to disk: %1").arg(why));
    if (error)
        error->clear();
    return true;
}

bool read_project(const QString &path, ProjectData &out, QString *error)
{
    out = ProjectData{};
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    bool wal = false;
    if (!readable_database(path, why, wal))
        return fail(why);
    // A WAL-mode file that no one has open (no -wal beside it) is read
    // without the side files a reader would otherwise leave behind.
    const bool unchanging = wal && !QFileInfo::exists(path + QStringLiteral("-wal"));
    Connection conn(path, unchanging ? Connection::Mode::ReadUnchanging : Connection::Mode::Read);
    if (!conn.ok())
        return fail(QStringLiteral("cannot open the file: %1").arg(conn.error()));
    const QSqlDatabase db = conn.db();
    const BlockReader blocks(path, unchanging);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The driver opens lazily: this is the first read of the file.
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' and name='Device' collate nocase")) ||
        !q.next()) {
        // A write that was cut short left its journal: until it is rolled
        // back (which a reader must not do) the file is half old, half new.
        const QString journal = path + QStringLiteral("-journal");
        if (q.lastError().nativeErrorCode() == QLatin1String("8") && QFileInfo(journal).size() > 0)
            return fail(QStringLiteral("the file is damaged: a write to it was interrupted and left %1 beside it")
                            .arg(QFileInfo(journal).fileName()));
        return fail(QStringLiteral("not a database file (%1)").arg(q.lastError().text()));
    }
    if (q.value(0).toLongLong() == 0)
        return fail(QStringLiteral("not a project file (no Device table)"));
    if (!q.exec(QStringLiteral("select id, Box, Device, DeviceType, RGB, LED_Num from Device order by id")))
        return fail(QStringLiteral("not a project file (Device table: %1)").arg(q.lastError().text()));

    Problems problems{out.problems};
    std::map<QString, TableRead> tables_read;  // each table is read once, however many rows name it
    std::set<std::pair<QString, int>> mismatched;  // (table, LED_Num) said once
    while (q.next()) {
        if (int(out.rows.size()) >= kMaxRows) {
            problems.add(QStringLiteral("rows after row %1 not read: a project holds at most %2 rows")
                             .arg(out.rows.back().id).arg(kMaxRows));
            break;
        }
        const QVariant idv = q.value(0), boxv = q.value(1), portv = q.value(2), tablev = q.value(4);
        const QString prefix = QStringLiteral("row %1 (box %2, port %3)").arg(shown(idv), shown(boxv), shown(portv));
        qint64 id = 0, box = 0, port = 0, leds = 0;
        if (cell(idv, id) != Cell::Number || id < 0 || id > kMaxDeviceId) {
            problems.add(prefix + QStringLiteral(" skipped: the id is not a row number 0..%1").arg(kMaxDeviceId));
            continue;
        }
        // Box 16 is the keyboard row's own address (port 0 only).
        if (const QString why = address_problem(boxv, portv, box, port); !why.isEmpty()) {
            problems.add(prefix + why);
            continue;
        }
        const QString table = tablev.toString();
        if (!valid_block_table(table)) {  // never let a stored name shape a statement
            problems.add(prefix + QStringLiteral(" skipped: block table name %1 refused").arg(shown(tablev)));
            continue;
        }
        StoredRow row;
        row.id = int(id);
        row.box = int(box);
        row.port = int(port);
        row.type = file_type_code(q.value(3).toString());
        row.table = table;
        const QVariant ledv = q.value(5);
        row.leds = cell(ledv, leds) == Cell::Number && leds >= 1 && leds <= kMaxLeds ? int(leds) : 0;
        row.leds_text = shown(ledv);
        auto it = tables_read.find(table);
        if (it == tables_read.end())
            it = tables_read.emplace(table, read_table(blocks, table)).first;
        if (!it->second.error.isEmpty()) {
            problems.add(prefix + QStringLiteral(" skipped: block table %1 cannot be read: %2").arg(table, it->second.error));
            continue;
        }
        // A save makes a table of exactly LED_Num colors; any other width
        // means the file was changed since, and only LED_Num colors are read.
        const int columns = it->second.color_columns;
        if (row.leds > 0 && columns != row.leds && mismatched.insert({table, row.leds}).second)
            problems.add(prefix + QStringLiteral(": LED_Num %1 does not match the %2 colors of block table %3; %4 read")
                                      .arg(row.leds).arg(columns).arg(table).arg(std::min(row.leds, columns)));
        take_blocks(it->second, row, prefix, problems);
        out.rows.push_back(std::move(row));
    }
    give_names(out.rows, read_names(db, problems), problems);
    problems.finish();
    if (error)
        error->clear();
    return true;
}

std::vector<int> apply_project(Project &project, const ProjectData &data, QStringList *problems)
{
    QStringList notes;
    std::vector<int> loaded;
    std::vector<bool> used(data.rows.size(), false);
    {
        WriteLock lock(project.guard());
        BlockTables &t = project.tables();
        ProjectModel &m = project.model();
        for (int r = 0; r < t.device_row_count && r < kMaxRows; ++r) {
            RowRecord &rec = m.rows[r];
            rec.name.clear();  // the file names its rows; the others are unnamed
            const StoredRow *match = nullptr;
            int earlier = 0;
            for (std::size_t i = 0; i < data.rows.size(); ++i) {  // later matches overwrite earlier ones
                const StoredRow &s = data.rows[i];
                if (s.box == rec.box && s.port == rec.port && valid_block_table(s.table)) {
                    earlier += match ? 1 : 0;
                    match = &s;
                    used[i] = true;
                }
            }
            if (!match)
                continue;
            const QString prefix = QStringLiteral("row %1 (box %2, port %3)").arg(match->id).arg(match->box).arg(match->port);
            if (earlier > 0)
                notes << prefix + QStringLiteral(": loaded; %1 earlier rows with the same box and port ignored").arg(earlier);
            // The device's own LED count stays; the file only says how many
            // of its colors were saved.
            const int own = std::clamp(rec.led_count, 1, kMaxLeds);
            int n = match->leds;
            if (n < 1 || n > own) {
                notes << prefix + QStringLiteral(": LED count %1 in the file does not fit the device's %2 LEDs; %2 used")
                                      .arg(match->leds_text).arg(own);
                n = own;
            } else if (n < own) {
                notes << prefix + QStringLiteral(": the file has colors for %1 LEDs, the device has %2; LEDs %3 to %2 are black")
                                      .arg(n).arg(own).arg(n + 1);
            }
            // The row stays the device it is now, which a save then writes.
            if (match->type != 0 && match->type != rec.type)
                notes << prefix + QStringLiteral(": saved for %1, loaded onto this port's %2; a save stores it as %2")
                                      .arg(device_name(match->type), device_name(rec.type));
            rec.text = match->table.toStdString();
            rec.name = clean_row_name(match->name).toStdString();
            if (rec.box >= 0 && rec.box < kBoxes && rec.port >= 0 && rec.port < kPorts)
                m.port_row[rec.box][rec.port] = r;
            // read_project hands over checked blocks; data made elsewhere
            // still stops at the first one that does not fit.
            int count = 1;
            qint64 last_x2 = kOrigin;
            for (const StoredBlock &b : match->blocks) {
                if (count >= kBlockSlots || b.width <= 0 || b.frame < last_x2 ||
                    qint64(b.frame) + b.width > timeline_end(1))
                    break;
                t.block_x1[r][count] = b.frame;
                t.block_x2[r][count] = b.frame + b.width;
                t.block_motion[r][count] = b.motion ? 1 : 0;
                if (b.colors && b.colors.get()->count == own && b.color_count == own && n == own) {
                    // Read for exactly this device: the model shares it.
                    m.put_colors(rec.box, rec.port, count, b.colors);
                } else {
                    std::uint8_t red[kMaxLeds], green[kMaxLeds], blue[kMaxLeds];
                    for (int k = 0; k < own; ++k) {
                        const int c = k < n ? b.color(k) & 0xFFFFFF : 0;
                        red[k] = std::uint8_t(c & 255);
                        green[k] = std::uint8_t((c >> 8) & 255);
                        blue[k] = std::uint8_t((c >> 16) & 255);
                    }
                    m.set_block(rec.box, rec.port, count, red, green, blue, own);
                }
                last_x2 = b.frame + b.width;
                ++count;
            }
            for (int i = count; i < t.block_count[r] && i < kTableSlots; ++i)
                t.block_x1[r][i] = t.block_x2[r][i] = 0;
            t.block_count[r] = count;
            loaded.push_back(r);
        }
    }
    for (std::size_t i = 0; i < data.rows.size(); ++i)
        if (!used[i])
            notes << QStringLiteral("row %1 (box %2, port %3): not in the current set-up")
                         .arg(data.rows[i].id).arg(data.rows[i].box).arg(data.rows[i].port);
    if (problems)
        *problems << data.problems << notes;
    return loaded;
}

RowShape row_shape(const Project &project)
{
    ReadLock lock(project.guard());
    RowShape shape;
    for (int r = 0; r < project.tables().device_row_count && r < kMaxRows; ++r) {
        const RowRecord &rec = project.model().rows[r];
        shape.push_back({rec.box, rec.port, rec.kind, rec.type, rec.led_count});
    }
    return shape;
}

std::unique_ptr<Project> stage_project(const Project &current, const ProjectData &data, std::vector<int> &loaded,
                                       QStringList *problems)
{
    auto staged = std::make_unique<Project>();
    {
        ReadLock from(current.guard());
        WriteLock to(staged->guard());
        staged->tables().device_row_count = current.tables().device_row_count;
        for (int r = 0; r < kMaxRows; ++r)
            staged->model().rows[r] = current.model().rows[r];
        std::memcpy(staged->model().port_row, current.model().port_row, sizeof staged->model().port_row);
    }
    loaded = apply_project(*staged, data, problems);
    return staged;
}

std::vector<int> open_project(Project &project, const QString &path, QString *error, QStringList *problems)
{
    ProjectData data;
    if (!read_project(path, data, error))
        return {};
    return apply_project(project, data, problems);
}

}  // namespace hd
