#include "Memo.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace vcl {

namespace {

constexpr int EdgeWidth = 2;

} // namespace

TMemo::TMemo(QWidget *parent) : TControl(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QString TMemo::Text() const {
    if (m_edit) return m_edit->toPlainText();
    QString text;
    for (const QString &line : m_lines)
        text += line + '\n';
    return text;
}

void TMemo::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Lines.Strings")) {
        m_lines = value.ToStrings();
    } else if (name == QLatin1String("Alignment")) {
        m_alignment = value.ToEnum<Qt::Alignment>({{"taLeftJustify", Qt::AlignLeft},
                                                   {"taCenter", Qt::AlignHCenter},
                                                   {"taRightJustify", Qt::AlignRight}});
    } else if (name == QLatin1String("ReadOnly")) {
        m_readOnly = value.ToBool();
    } else {
        TControl::SetProperty(name, value, form);
    }
}

// A text edit lays its text out as soon as it exists, which starts the font system: it is made
// when the font comes in.
void TMemo::makeEdit() {
    const QString text = Text();
    m_edit = new QTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QTextEdit::WidgetWidth);
    m_edit->setWordWrapMode(QTextOption::WordWrap);
    m_edit->setAcceptRichText(false);
    m_edit->setTabChangesFocus(true);
    m_edit->document()->setDocumentMargin(2);
    m_edit->viewport()->setCursor(Qt::IBeamCursor);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    placeEdit();
    m_edit->setPlainText(text);
    QTextCursor all(m_edit->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(m_alignment);
    all.mergeBlockFormat(format);
    m_edit->setReadOnly(m_readOnly);
    if (m_readOnly)
        m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const bool focused = hasFocus();
    // Where it would have been had it been made with the box: straight after it in the Tab order.
    QWidget::setTabOrder(this, m_edit);
    setFocusProxy(m_edit);
    if (focused) m_edit->setFocus();
    m_edit->show();
}

void TMemo::FontChanged() {
    if (!m_edit) makeEdit();
    const QFont font = ToQFont(Font());
    m_edit->setFont(font);
    if (m_readOnly) takeNoRoomForTrailingSpaces(font);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Color());
    palette.setColor(QPalette::Text, Font().Color);
    m_edit->setPalette(palette);
    update();
}

// The spaces that end a line stay in the text, but would pull the line aside from the middle.
// Only for a text that nobody types into: a space typed after them would take no room either.
void TMemo::takeNoRoomForTrailingSpaces(const QFont &font) {
    QTextCharFormat noRoom;
    noRoom.setFontWordSpacing(-QFontMetricsF(font).horizontalAdvance(' '));
    for (QTextBlock block = m_edit->document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == ' ')
            --end;
        if (end == line.size()) continue;
        QTextCursor spaces(block);
        spaces.setPosition(block.position() + int(end));
        spaces.setPosition(block.position() + int(line.size()), QTextCursor::KeepAnchor);
        spaces.mergeCharFormat(noRoom);
    }
}

void TMemo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    DrawRing(p, rect(), *ColorByName(QStringLiteral("clBtnShadow")),
             *ColorByName(QStringLiteral("clBtnHighlight")));
    DrawRing(p, rect().adjusted(1, 1, -1, -1), *ColorByName(QStringLiteral("cl3DDkShadow")),
             *ColorByName(QStringLiteral("cl3DLight")));
}

void TMemo::placeEdit() {
    if (m_edit) m_edit->setGeometry(rect().adjusted(EdgeWidth, EdgeWidth, -EdgeWidth, -EdgeWidth));
}

void TMemo::resizeEvent(QResizeEvent *event) {
    placeEdit();
    TControl::resizeEvent(event);
}

void TMemo::keyPressEvent(QKeyEvent *event) {
    // Enter stays in the box, so that it never reaches the form's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
    else
        TControl::keyPressEvent(event);
}

} // namespace vcl
