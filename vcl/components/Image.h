#pragma once

#include "Control.h"

#include <QPixmap>

namespace vcl {

// A picture drawn at its own size from the box's top left corner; what it leaves transparent,
// and the box beyond it, show what lies beneath.
class TImage : public TControl {
public:
    explicit TImage(QWidget *parent);

    const QPixmap &Picture() const;
    // A picture that takes no click is decoration, or the look of the one beneath it.
    bool AccessibleShown() const override { return OnClick && TControl::AccessibleShown(); }
    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    mutable QPixmap m_picture;
};

} // namespace vcl
