// Number field of the palette; it tells when it gains and loses the keyboard
// so the main window can leave its shortcuts alone meanwhile.
#pragma once

#include <QLineEdit>

namespace hd {

class PaletteNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PaletteNumberEdit(QWidget *parent = nullptr);

signals:
    void focussed(bool has_focus);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

}  // namespace hd
