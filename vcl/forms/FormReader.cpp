/*
 * Turns the text of a form description into live components in a single pass, with no tree in
 * between. The lexer hands out one token at a time; the parser looks at that token alone and
 * creates, names, binds and fills each component as its text is reached, finishing the inner ones
 * before the one around them. Faults found on the way travel as ReadFault with a line number until
 * ReadForm adds the source and throws EReadError. A fault stops the reading midway, and nothing
 * here takes back what was created or set by then.
 */
#include "FormReader.h"

#include "Background.h"
#include "Button.h"
#include "Forms.h"
#include "Image.h"
#include "Label.h"
#include "LedDisplay.h"
#include "Memo.h"
#include "Panel.h"
#include "Timer.h"

#include <QHash>
#include <QSet>

namespace vcl {

namespace {

// Built on first use, so Register may be called even while other static objects are being set up.
// The classes below are there before any registered one, which can therefore replace them.
QHash<QString, ComponentFactory> &registry() {
    static QHash<QString, ComponentFactory> classes = [] {
        QHash<QString, ComponentFactory> c;
        c.insert("TPanel", [](QWidget *parent, TForm &) { return new TPanel(parent); });
        c.insert("TImage", [](QWidget *parent, TForm &) { return new TImage(parent); });
        c.insert("TLabel", [](QWidget *parent, TForm &) { return new TLabel(parent); });
        c.insert("TRzLEDDisplay",
                 [](QWidget *parent, TForm &) { return new TRzLEDDisplay(parent); });
        c.insert("TRzBackground",
                 [](QWidget *parent, TForm &) { return new TRzBackground(parent); });
        c.insert("TMemo", [](QWidget *parent, TForm &) { return new TMemo(parent); });
        c.insert("TRzButton", [](QWidget *parent, TForm &) { return new TRzButton(parent); });
        // The timer is given the form and not the container widget that the other classes take.
        c.insert("TTimer", [](QWidget *, TForm &form) { return new TTimer(&form); });
        return c;
    }();
    return classes;
}

// Which member counts depends on kind: integer for Integer, text for the rest, with strings
// already decoded and symbols one character long. A default token is End.
struct Token {
    enum Kind { End, Identifier, Integer, String, Symbol };
    Kind kind = End;
    QString text;
    long long integer = 0;
    int line = 1;
};

class Lexer {
public:
    Lexer(const QString &text) : m_text(text) {}

    // The first character decides the kind of token. At the end of the text every further call
    // gives End again.
    Token next() {
        skipBlanks();
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size()) return t;
        const QChar c = m_text[m_pos];
        if (c.isLetter() || c == '_') {
            t.kind = Token::Identifier;
            // A dot belongs to the identifier, so a name such as Font.Height reaches SetProperty
            // whole.
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() ||
                                             m_text[m_pos] == '_' || m_text[m_pos] == '.'))
                t.text += m_text[m_pos++];
        } else if (c.isDigit() || c == '-' || c == '$') {
            t.kind = Token::Integer;
            t.integer = integer();
        } else if (c == '\'' || c == '#') {
            t.kind = Token::String;
            t.text = string();
        } else {
            t.kind = Token::Symbol;
            t.text = c;
            ++m_pos;
        }
        return t;
    }

    int line() const { return m_line; }

private:
    [[noreturn]] void fail(const QString &message) { throw ReadFault{m_line, message}; }

    // Lines are counted here alone, which holds because no token takes in a line break: a quoted
    // string that meets one fails.
    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == '\n') ++m_line;
            if (!c.isSpace()) break;
            ++m_pos;
        }
    }

    // Reads -12, $FF as 255 and -$10 as -16. Letters are taken along with the digits, so 12ab is
    // one bad number and not 12 followed by a name; a lone sign or a value beyond 64 bits fails
    // too.
    long long integer() {
        bool negative = false;
        if (m_text[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int base = 10;
        if (m_pos < m_text.size() && m_text[m_pos] == '$') {
            base = 16;
            ++m_pos;
        }
        const int start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isLetterOrNumber())
            ++m_pos;
        bool ok = false;
        const long long value = m_text.mid(start, m_pos - start).toLongLong(&ok, base);
        if (!ok) fail(QStringLiteral("bad number"));
        return negative ? -value : value;
    }

    // 'quoted text' with '' for a quote, and #1044 for a character by its code, run together.
    QString string() {
        QString s;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == '\'') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                        fail(QStringLiteral("unterminated string"));
                    if (m_text[m_pos] == '\'') {
                        // A quote followed by another stands for one quote and the string goes on;
                        // any other quote closes it. So 'It''s' gives It's, while '' alone gives
                        // an empty string.
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                            s += '\'';
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    s += m_text[m_pos++];
                }
            } else if (m_text[m_pos] == '#') {
                ++m_pos;
                const int start = m_pos;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
                bool ok = false;
                // A # with no decimal digit after it fails here as well, since empty text is no
                // number.
                const uint code = m_text.mid(start, m_pos - start).toUInt(&ok);
                if (!ok || code > 0x10FFFF) fail(QStringLiteral("bad character code"));
                // A code above 0xFFFF becomes two UTF-16 units, as 128512 does, so the text may
                // grow by more than one QChar.
                s += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            } else {
                break;
            }
        }
        return s;
    }

public:
    // Not derived from EReadError, so the parser's handlers for that type let it pass.
    struct ReadFault {
        int line;
        QString message;
    };

private:
    // Only a reference: the caller's text must outlive the lexer.
    const QString &m_text;
    int m_pos = 0;
    int m_line = 1;
};

using ReadFault = Lexer::ReadFault;

// Recursive descent with one token in hand: m_token is the first one not yet used, and each
// reading method leaves it just past what it has read.
class Parser {
public:
    // The first token is read here, so a fault can come from the constructor already.
    Parser(TForm &form, const QString &text) : m_form(form), m_lexer(text) { advance(); }

    // The root object is the form that the caller has made, so no factory is asked and its class
    // name must match the form's own.
    void readRoot() {
        expectWord("object");
        const Token name = expect(Token::Identifier, "name");
        expectSymbol(":");
        const Token cls = expect(Token::Identifier, "class name");
        if (cls.text != m_form.ClassName())
            throw ReadFault{cls.line, QStringLiteral("the form is of class %1, not %2")
                                          .arg(m_form.ClassName(), cls.text)};
        m_form.SetName(name.text);
        m_names.insert(name.text);
        const int endLine = readBody(m_form, m_form.Client());
        if (m_token.kind != Token::End)
            throw ReadFault{m_token.line, QStringLiteral("text after the form's end")};
        // Asked only now, when each object in the text has had its chance to bind; the fault is
        // placed at the form's closing 'end'.
        const QStringList unbound = m_form.Fields().Unbound();
        if (!unbound.isEmpty())
            throw ReadFault{endLine,
                            QStringLiteral("no object for field %1").arg(unbound.join(", "))};
        // Comes after the Loaded of the objects inside, so the form can scale a complete layout.
        m_form.Loaded();
    }

private:
    void advance() { m_token = m_lexer.next(); }

    // The lexer knows no keywords: 'object' and 'end' arrive as identifiers and must match in
    // case.
    bool isWord(const char *word) const {
        return m_token.kind == Token::Identifier && m_token.text == QLatin1String(word);
    }

    void expectWord(const char *word) {
        if (!isWord(word)) throw ReadFault{m_token.line, QStringLiteral("'%1' expected").arg(word)};
        advance();
    }

    void expectSymbol(const char *symbol) {
        if (m_token.kind != Token::Symbol || m_token.text != QLatin1String(symbol))
            throw ReadFault{m_token.line, QStringLiteral("'%1' expected").arg(symbol)};
        advance();
    }

    Token expect(Token::Kind kind, const char *what) {
        if (m_token.kind != kind)
            throw ReadFault{m_token.line, QStringLiteral("%1 expected").arg(what)};
        Token t = m_token;
        advance();
        return t;
    }

    // Properties, then child objects, up to the object's 'end'; gives the line of the 'end'.
    int readBody(TComponent &component, QWidget *container) {
        while (!isWord("end")) {
            // Without this check a text cut short would be reported as lacking a property name.
            if (m_token.kind == Token::End)
                throw ReadFault{m_token.line, QStringLiteral("'end' expected")};
            if (isWord("object")) {
                readObject(container);
                continue;
            }
            const Token name = expect(Token::Identifier, "property name");
            expectSymbol("=");
            const DfmValue value = readValue();
            // SetProperty knows nothing of lines, so its fault is given the line of the property's
            // name, even when the value runs over several.
            try {
                component.SetProperty(name.text, value, m_form.Fields());
            } catch (const EReadError &e) {
                throw ReadFault{name.line, QStringLiteral("%1: %2").arg(name.text, e.Message())};
            }
        }
        // Taken before advance, which moves on to a token that may lie lines further down.
        const int endLine = m_token.line;
        advance();
        return endLine;
    }

    // Class and name are checked before anything is created. The component then has its name and
    // field before its properties are set, and Loaded runs once its body, inner objects included,
    // is read.
    void readObject(QWidget *container) {
        const int line = m_token.line;
        advance();
        const Token name = expect(Token::Identifier, "name");
        expectSymbol(":");
        const Token cls = expect(Token::Identifier, "class name");
        const ComponentFactory factory = ClassRegistry::Find(cls.text);
        if (!factory) throw ReadFault{cls.line, QStringLiteral("unknown class %1").arg(cls.text)};
        // Names are unique across the whole form, not just within one container.
        if (m_names.contains(name.text))
            throw ReadFault{name.line, QStringLiteral("a second object named %1").arg(name.text)};
        m_names.insert(name.text);

        TComponent *component = factory(container, m_form);
        component->SetName(name.text);
        if (auto *object = dynamic_cast<QObject *>(component)) object->setObjectName(name.text);
        auto *control = dynamic_cast<TControl *>(component);
        if (control && !control->IsWindowed()) stackBelowWindowedSiblings(*control, container);
        try {
            m_form.Fields().Bind(name.text, component);
        } catch (const EReadError &e) {
            throw ReadFault{line, QStringLiteral("%1: %2").arg(name.text, e.Message())};
        }
        // Objects inside a control go onto its client widget; those inside a component that is no
        // control go onto the widget around it.
        readBody(*component, control ? control->Client() : container);
        component->Loaded();
    }

    // Keeps windowed controls above the others, whatever the order of the text. Qt lists children
    // from the bottom up, so the first windowed sibling is the lowest: with a label, a button and
    // then a new label, the new one goes between the two. With no windowed sibling it stays on
    // top.
    static void stackBelowWindowedSiblings(TControl &control, QWidget *container) {
        for (QObject *child : container->children()) {
            auto *sibling = dynamic_cast<TControl *>(child);
            if (sibling && sibling != &control && sibling->IsWindowed()) {
                control.stackUnder(sibling);
                return;
            }
        }
    }

    // Words such as True or bsNone stay plain identifiers, as only the property that takes them
    // knows what they mean.
    DfmValue readValue() {
        DfmValue v;
        if (m_token.kind == Token::Integer) {
            v.kind = DfmValue::Integer;
            v.integer = m_token.integer;
            advance();
        } else if (m_token.kind == Token::Identifier) {
            v.kind = DfmValue::Identifier;
            v.text = m_token.text;
            advance();
        } else if (m_token.kind == Token::String) {
            v.kind = DfmValue::String;
            v.text = readString();
        } else if (m_token.kind == Token::Symbol && m_token.text == "[") {
            v.kind = DfmValue::Set;
            advance();
            while (!(m_token.kind == Token::Symbol && m_token.text == "]")) {
                // A comma is required before each member but the first, so [] is an empty set and
                // a comma just before the bracket fails.
                if (!v.items.isEmpty()) expectSymbol(",");
                v.items << expect(Token::Identifier, "set member").text;
            }
            advance();
        } else if (m_token.kind == Token::Symbol && m_token.text == "(") {
            v.kind = DfmValue::Strings;
            advance();
            // Items follow each other without a separator: ('a' 'b') gives two, ('a' + 'b') one. A
            // missing bracket ends in a fault, as readString accepts nothing but a string.
            while (!(m_token.kind == Token::Symbol && m_token.text == ")"))
                v.items << readString();
            advance();
        } else {
            throw ReadFault{m_token.line, QStringLiteral("value expected")};
        }
        return v;
    }

    // A string, continued over lines by '+'.
    QString readString() {
        QString s = expect(Token::String, "string").text;
        while (m_token.kind == Token::Symbol && m_token.text == "+") {
            advance();
            s += expect(Token::String, "string").text;
        }
        return s;
    }

    TForm &m_form;
    Lexer m_lexer;
    Token m_token;
    // The names used so far, the form's own among them.
    QSet<QString> m_names;
};

} // namespace

void ClassRegistry::Register(const QString &className, ComponentFactory factory) {
    registry().insert(className, std::move(factory));
}

// An unknown name gives an empty function, which readObject tests for; calling it would throw.
ComponentFactory ClassRegistry::Find(const QString &className) {
    return registry().value(className);
}

// The message starts with source and line, as in main.dfm:12: unknown class TFoo.
void ReadForm(TForm &form, const QString &text, const QString &source) {
    try {
        Parser(form, text).readRoot();
    } catch (const ReadFault &fault) {
        throw EReadError(
            QStringLiteral("%1:%2: %3").arg(source).arg(fault.line).arg(fault.message));
    }
}

} // namespace vcl
