// The help panel: numbered lines about keys and mouse gestures.
#pragma once

#include <QStringList>
#include <QWidget>

namespace hd {

class HelpView : public QWidget {
    Q_OBJECT
public:
    explicit HelpView(QWidget *parent = nullptr);
    static const QStringList &texts();

signals:
    void send_close_help_view();

protected:
    void paintEvent(QPaintEvent *) override;
};

}  // namespace hd
