#pragma once

#include "Control.h"

class QTextEdit;

namespace vcl {

// A box of read-only lines of text, word-wrapped, that can be selected and copied, inside a
// two-pixel sunken edge. It takes the Enter key itself.
class TMemo : public TControl {
public:
    explicit TMemo(QWidget *parent);

    bool IsWindowed() const override { return true; }

    QStringList Lines() const { return m_lines; }
    // The lines, each followed by a line break.
    QString Text() const;

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;
    // Its text box, which screen readers read, is made when the font comes in.
    bool NeedsFontWhileHidden() const override { return true; }

protected:
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeEdit();
    void placeEdit(); // inside the edge
    void takeNoRoomForTrailingSpaces(const QFont &font);

    QTextEdit *m_edit = nullptr;
    QStringList m_lines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_readOnly = false;
};

} // namespace vcl
