// Custom palette colors kept between runs.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/globals.h"
#include "storage/settings_files.h"

using namespace hd;

// Each slot writes to a file of its own in this temporary folder.
class TstSettingsFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void all_forty_are_written_whatever_the_count()
    {
        const QString path = dir.filePath("a.ini");
        Rgb colors[kCustomColors];
        colors[0] = {1, 2, 3};
        colors[1] = {255, 128, 0};
        colors[2] = {9, 9, 9};
        // Only 3 colors are given, yet each list is written with forty values, each followed by a
        // comma, while BlockNum stores 3.
        write_custom_colors(path, colors, 3);
        QSettings s(path, QSettings::IniFormat);
        const QString r = s.value("/colorblock/R").toString();
        QCOMPARE(r.count(','), 40);
        QVERIFY(r.endsWith(','));
        // The R list starts with the r values of colors 0, 1 and 2, then 0 for the first color
        // that was not set.
        QVERIFY(r.startsWith("1,255,9,0,"));
        QCOMPARE(s.value("/colorblock/BlockNum").toInt(), 3);

        Rgb back[kCustomColors];
        // read_custom_colors returns the stored count and fills that many colors.
        QCOMPARE(read_custom_colors(path, back), 3);
        QCOMPARE(back[1].r, 255);
        QCOMPARE(back[1].g, 128);
        QCOMPARE(back[2].b, 9);
    }

    void counts_that_do_not_fit_data()
    {
        QTest::addColumn<QString>("r");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("read");
        // The count is bounded by the values present, by forty and by zero: a count of 5 with two
        // values reads 2, 55 with sixty values reads 40, and -3 reads 0.
        QTest::newRow("count above the values present") << "10,20," << 5 << 2;
        QTest::newRow("count above forty") << QString("7,").repeated(60) << 55 << 40;
        QTest::newRow("negative count") << "10,20," << -3 << 0;
        QTest::newRow("missing file values") << "" << 4 << 0;
    }
    void counts_that_do_not_fit()
    {
        QFETCH(QString, r);
        QFETCH(int, count);
        QFETCH(int, read);
        // The file name comes from the data tag with spaces removed, so each data row reads a file
        // of its own.
        const QString path = dir.filePath(QString("b%1.ini").arg(QTest::currentDataTag()).remove(' '));
        {
            QSettings s(path, QSettings::IniFormat);
            s.setValue("/colorblock/R", r);
            s.setValue("/colorblock/G", r);
            s.setValue("/colorblock/B", r);
            s.setValue("/colorblock/BlockNum", count);
        }
        Rgb back[kCustomColors];
        // A marker in the last slot shows whether the read wrote beyond the count.
        back[39] = {1, 1, 1};
        QCOMPARE(read_custom_colors(path, back), read);
        if (read < 40)
            QCOMPARE(back[39].r, 1);  // colors past the count are untouched
    }

    // A hand-edited file may hold any number; a color component is 0..255.
    void stored_colors_are_clamped()
    {
        const QString path = dir.filePath("clamped.ini");
        {
            QSettings s(path, QSettings::IniFormat);
            // Each component is clamped to 0..255: 300 and 256 become 255, -5 and -1 become 0, and
            // a value too large for an int becomes 255.
            s.setValue("/colorblock/R", "300,-5,");
            s.setValue("/colorblock/G", "256,128,");
            s.setValue("/colorblock/B", "-1,99999999999,");
            s.setValue("/colorblock/BlockNum", 2);
        }
        Rgb back[kCustomColors];
        QCOMPARE(read_custom_colors(path, back), 2);
        QCOMPARE(back[0].r, 255);
        QCOMPARE(back[0].g, 255);
        QCOMPARE(back[0].b, 0);
        QCOMPARE(back[1].r, 0);
        QCOMPARE(back[1].g, 128);
        QCOMPARE(back[1].b, 255);
    }

    // Only a regular file of sane size is settings: anything else is
    // neither read nor rewritten, and the skip is said.
    void what_is_no_settings_file_is_skipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("oversized file") << "oversized";
        QTest::newRow("folder") << "folder";
    }
    void what_is_no_settings_file_is_skipped()
    {
        QFETCH(QString, kind);
        const QString path = dir.filePath(kind + "/Customizationcolor.ini");
        // For "folder" the settings path itself is made a folder; for the other kind only its
        // parent folder is made.
        QVERIFY(QDir().mkpath(kind == "folder" ? path : dir.filePath(kind)));
        QByteArray bytes;
        if (kind == "oversized") {
            // Good settings, padded with comments past the bound.
            bytes = "[colorblock]\nR=\"10,20,\"\nG=\"10,20,\"\nB=\"10,20,\"\nBlockNum=2\n";
            // Comment lines are added until the file exceeds kMaxSettingsBytes, so its settings
            // would be readable but for its size.
            while (bytes.size() <= kMaxSettingsBytes)
                bytes += "; " + QByteArray(100, 'x') + "\n";
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
        }
        Rgb back[kCustomColors];
        back[0] = {1, 2, 3};
        // Nothing is read, and back[0] keeps its marker.
        QCOMPARE(read_custom_colors(path, back), 0);
        QCOMPARE(back[0].r, 1);
        // The write must also leave the path as it was: still a folder, or the very same bytes.
        write_custom_colors(path, back, 1);
        if (kind == "folder") {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == bytes);
        }
        // The skip is reported among start_notices, with its reason.
        const QStringList said = start_notices();
        const QString expected = kind == "folder" ? "Customizationcolor.ini skipped: a folder"
                                                  : "Customizationcolor.ini skipped: too big";
        QVERIFY2(said.contains(expected), qPrintable(said.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TstSettingsFiles)
#include "tst_settings_files.moc"
