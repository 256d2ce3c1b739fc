// Opening and saving the largest project: 80 rows x 999 blocks x 54 LEDs,
// every LED colored. Each of save and read is set against the same work done
// with the bare sqlite3 C API, so the cost of our own layer shows; a file
// with one 200,000-row block table shows that reading stops early.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "storage/project_db.h"
#include "largest_project.h"
#include "resident_memory.h"
#include "sqlite_reference.h"
#include "timeline/model.h"

using namespace hd;

namespace {

using bench::forget_freed_memory;
using bench::resident_mb;

constexpr int kLeds = bench::kLargestLeds;
constexpr int kLargeTableRows = 200000;

using bench::fill_largest_project;
using bench::reference_read;

QTemporaryDir &temp_dir()
{
    static QTemporaryDir dir;
    return dir;
}

std::string temp_path(const char *name)
{
    return QFile::encodeName(temp_dir().filePath(QString::fromLatin1(name))).toStdString();
}

// The largest project saved once, for the read benchmarks.
const std::string &saved_project()
{
    static std::string path;
    if (path.empty()) {
        fill_largest_project();
        const std::string p = temp_path("largest.db");
        if (save_project(bench::bench_project(), QString::fromStdString(p)))
            path = p;
    }
    return path;
}

struct Block {
    int id, motion, frame, width;
    std::vector<int> colors;
};
struct Row {
    int kind, box, port, type, leds;
    std::vector<Block> blocks;
};

// What a save writes, taken from the tables the way save_project takes it.
const std::vector<Row> &project_rows()
{
    static std::vector<Row> rows;
    if (!rows.empty())
        return rows;
    fill_largest_project();
    ReadLock lock(bench::bench_project().guard());
    for (int r = 0; r < bench::bench_project().tables().device_row_count; ++r) {
        const RowRecord &rec = bench::bench_project().model().rows[r];
        Row row{rec.kind, rec.box, rec.port, rec.type, rec.led_count, {}};
        for (int j = 1; j < bench::bench_project().tables().block_count[r]; ++j) {
            Block b{j, bench::bench_project().tables().block_motion[r][j], bench::bench_project().tables().block_x1[r][j],
                    bench::bench_project().tables().block_x2[r][j] - bench::bench_project().tables().block_x1[r][j], {}};
            const BlockColors *c = bench::bench_project().model().block_colors(rec.box, rec.port, j);
            for (int k = 0; k < row.leds; ++k)
                b.colors.push_back(c ? c->b()[k] * 65536 + c->g()[k] * 256 + c->r()[k] : 0);
            row.blocks.push_back(std::move(b));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool exec(sqlite3 *db, const std::string &sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The same tables and rows save_project writes, in one transaction with one
// prepared statement per table. No fsync: the tighter bound.
bool reference_save(const std::string &path, const std::vector<Row> &rows)
{
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "PRAGMA journal_mode=OFF") && exec(db, "PRAGMA synchronous=OFF") && exec(db, "BEGIN") &&
              exec(db, "create table Device(id int primary key, Product int, Box int, Device int, "
                       "DeviceType char, RGB char, LED_Num int)");
    sqlite3_stmt *dev = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Device (id,Product,Box,Device,DeviceType,RGB,LED_Num) "
                                      "VALUES(?,?,?,?,?,?,?)", -1, &dev, nullptr) == SQLITE_OK;
    for (std::size_t r = 0; r < rows.size() && ok; ++r) {
        const Row &row = rows[r];
        const std::string table = "RGB_" + std::to_string(r);
        const QByteArray type = file_type_name(row.type).toUtf8();
        sqlite3_reset(dev);
        sqlite3_bind_int(dev, 1, int(r));
        sqlite3_bind_int(dev, 2, row.kind);
        sqlite3_bind_int(dev, 3, row.box);
        sqlite3_bind_int(dev, 4, row.port);
        sqlite3_bind_text(dev, 5, type.constData(), type.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(dev, 6, table.c_str(), int(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(dev, 7, row.leds);
        ok = sqlite3_step(dev) == SQLITE_DONE;
        std::string create = "create table '" + table + "'(id int primary key ,Motion int ,Frame int, Width int";
        std::string insert = "INSERT INTO " + table + " VALUES(?,?,?,?";
        for (int k = 0; k < row.leds; ++k) {
            create += ", RGB" + std::to_string(k) + " int";
            insert += ",?";
        }
        ok = ok && exec(db, create + ")");
        sqlite3_stmt *ins = nullptr;
        ok = ok && sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &ins, nullptr) == SQLITE_OK;
        for (std::size_t i = 0; i < row.blocks.size() && ok; ++i) {
            const Block &b = row.blocks[i];
            sqlite3_reset(ins);
            sqlite3_bind_int(ins, 1, b.id);
            sqlite3_bind_int(ins, 2, b.motion);
            sqlite3_bind_int(ins, 3, b.frame);
            sqlite3_bind_int(ins, 4, b.width);
            for (std::size_t k = 0; k < b.colors.size(); ++k)
                sqlite3_bind_int(ins, int(k) + 5, b.colors[k]);
            ok = sqlite3_step(ins) == SQLITE_DONE;
        }
        sqlite3_finalize(ins);
    }
    sqlite3_finalize(dev);
    ok = ok && exec(db, "COMMIT");
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// A fresh file at `path` made by `statements` in one transaction.
bool write_file(const std::string &path, const std::vector<std::string> &statements)
{
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && exec(db, "BEGIN");
    for (const std::string &sql : statements)
        ok = ok && exec(db, sql);
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

const char *const kDeviceTable =
    "create table Device(id int primary key, Product int, Box int, Device int, DeviceType char, RGB char, LED_Num int)";

// One Device row whose table holds far more rows than a row can take.
const std::string &large_table_file()
{
    static std::string path;
    if (!path.empty())
        return path;
    const std::string p = temp_path("large_table.db");
    std::string create = "create table RGB_0(id int, Motion int, Frame int, Width int";
    for (int k = 0; k < kLeds; ++k)
        create += ", RGB" + std::to_string(k) + " int";
    if (write_file(p, {kDeviceTable, "insert into Device values(0, 4, 0, 0, 'AquaMem', 'RGB_0', 54)", create + ")",
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                           std::to_string(kLargeTableRows) +
                           ") insert into RGB_0(id, Motion, Frame, Width, RGB0, RGB53) select i, 0, 3 + 2 * i, 2, i, 255 from n"}))
        path = p;
    return path;
}

// 2000 Device rows all naming one full 999-block, 180-color table (a file
// of about 700 KB): only the rows a layout can hold are read, the table once.
const std::string &many_rows_file()
{
    static std::string path;
    if (!path.empty())
        return path;
    const std::string p = temp_path("many_rows.db");
    // Every one of the 180 color columns holds a value.
    std::string create = "create table RGB_0(id int primary key, Motion int, Frame int, Width int";
    std::string columns = "id, Motion, Frame, Width", values = "i, 0, 3 + 2 * i, 2";
    for (int k = 0; k < kMaxLeds; ++k) {
        create += ", RGB" + std::to_string(k) + " int";
        columns += ", RGB" + std::to_string(k);
        values += ", i * 131 + " + std::to_string(k);
    }
    if (write_file(p, {kDeviceTable,
                       "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999) "
                       "insert into Device select i, 4, i % 16, i % 5, 'AquaMem', 'RGB_0', 54 from n",
                       create + ")",
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 999) "
                       "insert into RGB_0(" + columns + ") select " + values + " from n"}))
        path = p;
    return path;
}

void BM_SaveProject(benchmark::State &state)
{
    fill_largest_project();
    const QString path = QString::fromStdString(temp_path("save.db"));
    for (auto _ : state) {
        QString error;
        if (!save_project(bench::bench_project(), path, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveReferenceSqlite3(benchmark::State &state)
{
    const std::vector<Row> &rows = project_rows();
    const std::string path = temp_path("reference.db");
    for (auto _ : state) {
        if (!reference_save(path, rows)) {
            state.SkipWithError("sqlite3 save failed");
            break;
        }
    }
    state.counters["MB"] = double(QFile(QString::fromStdString(path)).size()) / 1e6;
}
BENCHMARK(BM_SaveReferenceSqlite3)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadProject(benchmark::State &state)
{
    const std::string &path = saved_project();
    if (path.empty()) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    for (auto _ : state) {
        // As the editor opens: into an emptied model, on fresh memory.
        state.PauseTiming();
        {
            WriteLock lock(bench::bench_project().guard());
            bench::bench_project().model().clear_colors();
        }
        bench::forget_freed_memory();
        state.ResumeTiming();
        ProjectData data;
        QString error;
        if (!read_project(QString::fromStdString(path), data, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        QStringList problems;
        const std::vector<int> loaded = apply_project(bench::bench_project(), data, &problems);
        if (loaded.size() != std::size_t(kMaxRows) || !problems.isEmpty() ||
            bench::bench_project().tables().block_count[kMaxRows - 1] != kBlockSlots) {
            state.SkipWithError("the project did not load whole");
            break;
        }
    }
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadReferenceSqlite3(benchmark::State &state)
{
    const std::string &path = saved_project();
    if (path.empty()) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    for (auto _ : state) {
        const long long sum = reference_read(path);
        if (sum < 0) {
            state.SkipWithError("sqlite3 read failed");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadReferenceSqlite3)->Unit(benchmark::kMillisecond)->Iterations(5);

// The resident size while `data` lives; then `data` is freed and the heap
// handed back, outside the timing.
void keep_peak_and_free(benchmark::State &state, ProjectData &data, double &peak)
{
    peak = std::max(peak, resident_mb());
    state.PauseTiming();
    data = ProjectData{};
    forget_freed_memory();
    state.ResumeTiming();
}

void BM_ReadLargeBlockTable(benchmark::State &state)
{
    const std::string &path = large_table_file();
    if (path.empty()) {
        state.SkipWithError("the large file could not be made");
        return;
    }
    // What the read holds at its peak, the file's data still alive, on top of
    // a heap that gave back what earlier cases freed.
    forget_freed_memory();
    const double before = resident_mb();
    double peak = before;
    for (auto _ : state) {
        ProjectData data;
        QString error;
        if (!read_project(QString::fromStdString(path), data, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        // The row fills up; the surplus rows are reported (more than the
        // report lists, so its last line counts the rest).
        if (data.rows.size() != 1 || data.rows[0].blocks.size() != std::size_t(kMaxBlocksPerRow) ||
            data.problems.isEmpty() || !data.problems.last().endsWith(QStringLiteral("more problems not listed"))) {
            state.SkipWithError("the large table was not cut short as expected");
            break;
        }
        keep_peak_and_free(state, data, peak);
    }
    state.counters["added_MB"] = peak - before;
}
BENCHMARK(BM_ReadLargeBlockTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadManyRowsOneTable(benchmark::State &state)
{
    const std::string &path = many_rows_file();
    if (path.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    state.counters["file_KB"] = double(QFile(QString::fromStdString(path)).size()) / 1e3;
    // What the read holds at its peak, the file's data still alive, on top of
    // a heap that gave back what earlier cases freed.
    forget_freed_memory();
    const double before = resident_mb();
    double peak = before;
    for (auto _ : state) {
        ProjectData data;
        QString error;
        if (!read_project(QString::fromStdString(path), data, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        if (data.rows.size() != std::size_t(kMaxRows) || data.rows[0].blocks.size() != std::size_t(kMaxBlocksPerRow)) {
            state.SkipWithError("the rows were not read as expected");
            break;
        }
        keep_peak_and_free(state, data, peak);
    }
    state.counters["added_MB"] = peak - before;
}
BENCHMARK(BM_ReadManyRowsOneTable)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bound for the case above: bare sqlite3 reading the same file.
void BM_ReadManyRowsReferenceSqlite3(benchmark::State &state)
{
    const std::string &path = many_rows_file();
    if (path.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    for (auto _ : state)
        if (reference_read(path) < 0) {
            state.SkipWithError("sqlite3 read failed");
            break;
        }
}
BENCHMARK(BM_ReadManyRowsReferenceSqlite3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    // The SQL driver is a plugin, found through the application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
