#pragma once

#include "Control.h"

namespace vcl {

// One line of text drawn from the top left corner; it sizes itself to its text.
class TLabel : public TControl {
public:
    explicit TLabel(QWidget *parent);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

    int AccessibleRole() const override;
    QString AccessibleCaption() const override { return m_caption; }

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void adjustSize();

    QString m_caption;
    QFont m_qfont;
    bool m_autoSize = true;
    bool m_transparent = false;
};

} // namespace vcl
