// "Do you want to save this project?" with Yes (1), No (2) and Cancel (3).
#pragma once

#include <QDialog>

namespace hd {

class CloseDialog : public QDialog {
    Q_OBJECT
public:
    explicit CloseDialog(QWidget *parent = nullptr);

signals:
    void send_btn_message(int code);

public slots:
    void select_btn();

protected:
    void paintEvent(QPaintEvent *) override;
    // Centred on the editor's window each time it shows.
    void showEvent(QShowEvent *e) override;
};

}  // namespace hd
