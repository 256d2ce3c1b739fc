// The help panel: numbered lines about keys and mouse gestures.
#pragma once

#include <QStringList>
#include <QWidget>

namespace hd {

class help_view : public QWidget {
    Q_OBJECT
public:
    explicit help_view(QWidget *parent = nullptr);
    static const QStringList &texts();

signals:
    void send_close_help_view();

protected:
    void paintEvent(QPaintEvent *) override;
};

}  // namespace hd
