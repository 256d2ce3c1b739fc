// The grid of 190 fixed colors at the top of the palette.
#pragma once

#include <QBrush>
#include <QRectF>
#include <QVector>
#include <QWidget>

namespace hd {

class ColorPickView : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickView(QWidget *parent = nullptr);

signals:
    void onColorSelect(int r, int g, int b);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void build_cells();

    QVector<QString> names_;
    QVector<QRectF> cells_;
    QVector<QBrush> brushes_;
};

}  // namespace hd
