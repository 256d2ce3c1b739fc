#include "storage/project_db.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <cstdio>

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
    explicit Connection(const QString &path)
        : name_(QStringLiteral("halodraft-project-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        ok_ = db.open();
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
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
    bool ok_ = false;
};

struct SavedBlock {
    int id = 0, motion = 0, frame = 0, width = 0;
    std::vector<int> colors;
};
struct SavedRow {
    int kind = 0, box = 0, port = 0, type = 0, leds = 1;
    std::vector<SavedBlock> blocks;
};

// Copies what a save needs while holding the shared guard, so the disk work
// happens without it.
std::vector<SavedRow> snapshot()
{
    ReadLock lock(timeline_guard);
    const BlockTables &t = tables();
    const ProjectModel &m = model();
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
        for (int j = 1; j < t.block_count[r] && j < kBlockSlots; ++j) {
            SavedBlock b;
            b.id = j;
            b.motion = t.block_motion[r][j];
            const int x1 = t.block_x1[r][j], x2 = t.block_x2[r][j];
            b.frame = z == 1 ? x1 : (x1 - kOrigin) / z + kOrigin;
            b.width = z == 1 ? x2 - x1 : (x2 - x1) / z;
            const BlockColors *c = m.block_colors(rec.box, rec.port, j);
            for (int k = 0; k < row.leds; ++k)
                b.colors.push_back(c ? c->b[k] * 65536 + c->g[k] * 256 + c->r[k] : 0);
            row.blocks.push_back(std::move(b));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool exec(QSqlQuery &q, const QString &sql)
{
    return q.exec(sql);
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

bool valid_block_table(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^RGB_[0-9]{1,2}$"));
    return re.match(name).hasMatch();
}

bool save_project(const QString &path, QString *error)
{
    const std::vector<SavedRow> rows = snapshot();
    const QString temp = path + QStringLiteral(".saving");
    QFile::remove(temp);
    bool ok = true;
    QString last_error;
    {
        Connection conn(temp);
        if (!conn.ok()) {
            if (error)
                *error = conn.db().lastError().text();
            QFile::remove(temp);
            return false;
        }
        QSqlDatabase db = conn.db();
        db.transaction();
        QSqlQuery q(db);
        ok &= exec(q, QStringLiteral(
                          "create table Device(id int primary key, Product int, Box int, Device int, "
                          "DeviceType char, RGB char, LED_Num int)"));
        for (std::size_t r = 0; r < rows.size() && ok; ++r) {
            const SavedRow &row = rows[r];
            const QString table = QStringLiteral("RGB_%1").arg(r);
            q.prepare(QStringLiteral(
                "INSERT INTO Device (id,Product,Box,Device,DeviceType,RGB,LED_Num) VALUES(?,?,?,?,?,?,?)"));
            q.addBindValue(int(r));
            q.addBindValue(row.kind);
            q.addBindValue(row.box);
            q.addBindValue(row.port);
            q.addBindValue(file_type_name(row.type));
            q.addBindValue(table);
            q.addBindValue(row.leds);
            ok &= q.exec();
            QString columns;
            for (int k = 0; k < row.leds; ++k)
                columns += QStringLiteral(", RGB%1 int").arg(k);
            ok &= exec(q, QStringLiteral("create table '%1'(id int primary key ,Motion int ,Frame int, Width int%2)")
                              .arg(table, columns));
            QString marks = QStringLiteral("?,?,?,?");
            for (int k = 0; k < row.leds; ++k)
                marks += QStringLiteral(",?");
            const QString insert = QStringLiteral("INSERT INTO %1 VALUES(%2)").arg(table, marks);
            for (const SavedBlock &b : row.blocks) {
                q.prepare(insert);
                q.addBindValue(b.id);
                q.addBindValue(b.motion);
                q.addBindValue(b.frame);
                q.addBindValue(b.width);
                for (int c : b.colors)
                    q.addBindValue(c);
                ok &= q.exec();
            }
        }
        last_error = q.lastError().text();
        ok = ok && db.commit();
    }
    qDebug() << "slot_SaveScript done" << ok << last_error;
    if (ok)
        ok = std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        QFile::remove(temp);
        if (error)
            *error = last_error.isEmpty() ? QStringLiteral("cannot write %1").arg(path) : last_error;
    }
    return ok;
}

bool read_project(const QString &path, ProjectData &out, QString *error)
{
    out.rows.clear();
    if (!QFileInfo::exists(path))
        return false;
    Connection conn(path);
    if (!conn.ok()) {
        if (error)
            *error = conn.db().lastError().text();
        return false;
    }
    QSqlQuery q(conn.db());
    q.exec(QStringLiteral("select id, Box, Device, DeviceType, RGB, LED_Num from Device order by id"));
    while (q.next()) {
        StoredRow row;
        row.box = q.value(1).toInt();
        row.port = q.value(2).toInt();
        row.type = file_type_code(q.value(3).toString());
        row.table = q.value(4).toString();
        row.leds = std::clamp(q.value(5).toInt(), 1, kMaxLeds);
        out.rows.push_back(row);
    }
    for (StoredRow &row : out.rows) {
        if (!valid_block_table(row.table))
            continue;  // never let a stored name shape a statement
        q.exec(QStringLiteral("select * from '%1' order by id").arg(row.table));
        while (q.next()) {
            const QSqlRecord rec = q.record();
            StoredBlock b;
            b.id = q.value(QStringLiteral("id")).toInt();
            b.motion = q.value(QStringLiteral("Motion")).toInt();
            b.frame = q.value(QStringLiteral("Frame")).toInt();
            b.width = q.value(QStringLiteral("Width")).toInt();
            for (int k = 0; k < row.leds; ++k) {
                const int col = rec.indexOf(QStringLiteral("RGB%1").arg(k));
                b.colors.push_back(col < 0 ? 0 : q.value(col).toInt());
            }
            row.blocks.push_back(std::move(b));
        }
    }
    if (error)
        *error = q.lastError().text();
    return true;
}

std::vector<int> apply_project(const ProjectData &data)
{
    std::vector<int> loaded;
    WriteLock lock(timeline_guard);
    BlockTables &t = tables();
    ProjectModel &m = model();
    for (int r = 0; r < t.device_row_count && r < kMaxRows; ++r) {
        RowRecord &rec = m.rows[r];
        const StoredRow *match = nullptr;
        for (const StoredRow &s : data.rows)  // later matches overwrite earlier ones
            if (s.box == rec.box && s.port == rec.port && valid_block_table(s.table))
                match = &s;
        if (!match)
            continue;
        if (match->type != 0)
            rec.type = match->type;
        rec.text = match->table.toStdString();
        rec.led_count = match->leds;
        if (rec.box >= 0 && rec.box < kBoxes && rec.port >= 0 && rec.port < kPorts)
            m.port_row[rec.box][rec.port] = r;
        // Blocks are kept only while they are numbered 1, 2, 3 ... in order
        // and stay on the timeline: a damaged table stops at the first gap.
        int count = 1;
        int last_x2 = kOrigin;
        for (const StoredBlock &b : match->blocks) {
            if (b.id != count || count >= kBlockSlots || b.width <= 0 || b.frame < last_x2 ||
                b.frame + b.width > timeline_end(1))
                break;
            t.block_x1[r][count] = b.frame;
            t.block_x2[r][count] = b.frame + b.width;
            t.block_motion[r][count] = b.motion ? 1 : 0;
            for (int k = 0; k < int(b.colors.size()); ++k) {
                const int c = b.colors[std::size_t(k)];
                m.set_led(rec.box, rec.port, count, k, c & 255, (c >> 8) & 255, (c >> 16) & 255);
            }
            last_x2 = b.frame + b.width;
            ++count;
        }
        for (int i = count; i < t.block_count[r] && i < kTableSlots; ++i)
            t.block_x1[r][i] = t.block_x2[r][i] = 0;
        t.block_count[r] = count;
        loaded.push_back(r);
    }
    return loaded;
}

std::vector<int> open_project(const QString &path, QString *error)
{
    ProjectData data;
    if (!read_project(path, data, error))
        return {};
    return apply_project(data);
}

}  // namespace hd
