// Custom palette colors kept between runs.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "storage/settings_files.h"

using namespace hd;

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
        write_custom_colors(path, colors, 3);
        QSettings s(path, QSettings::IniFormat);
        const QString r = s.value("/colorblock/R").toString();
        QCOMPARE(r.count(','), 40);
        QVERIFY(r.endsWith(','));
        QVERIFY(r.startsWith("1,255,9,0,"));
        QCOMPARE(s.value("/colorblock/BlockNum").toInt(), 3);

        Rgb back[kCustomColors];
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
        const QString path = dir.filePath(QString("b%1.ini").arg(QTest::currentDataTag()).remove(' '));
        {
            QSettings s(path, QSettings::IniFormat);
            s.setValue("/colorblock/R", r);
            s.setValue("/colorblock/G", r);
            s.setValue("/colorblock/B", r);
            s.setValue("/colorblock/BlockNum", count);
        }
        Rgb back[kCustomColors];
        back[39] = {1, 1, 1};
        QCOMPARE(read_custom_colors(path, back), read);
        if (read < 40)
            QCOMPARE(back[39].r, 1);  // colors past the count are untouched
    }
};

QTEST_GUILESS_MAIN(TstSettingsFiles)
#include "tst_settings_files.moc"
