// Number field of the palette; it tells when it gains and loses the keyboard
// so the main window can leave its shortcuts alone meanwhile.
#pragma once

#include <QLineEdit>

namespace hd {

class Text_Lineedit : public QLineEdit {
    Q_OBJECT
public:
    explicit Text_Lineedit(QWidget *parent = nullptr);

signals:
    void focussed(bool has_focus);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

}  // namespace hd
