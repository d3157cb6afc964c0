#include "FieldEdit.h"

#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace dvk {
namespace {

// Turns what is typed or pasted into capitals before the pattern looks at it.
class CapitalsValidator : public QRegularExpressionValidator {
public:
    using QRegularExpressionValidator::QRegularExpressionValidator;
    State validate(QString &input, int &pos) const override
    {
        input = input.toUpper();
        pos = qMin(pos, int(input.size()));
        return QRegularExpressionValidator::validate(input, pos);
    }
};

} // namespace

FieldEdit::FieldEdit(FieldFormat format, FieldType type, QWidget *parent)
    : QLineEdit(parent), m_format(format), m_type(type)
{
    if (m_format.kind() == FieldFormat::Kind::Cuit)
        setInputMask(QStringLiteral("99-99999999-9"));
    else if (m_format.capitals())
        setValidator(new CapitalsValidator(QRegularExpression(m_format.typingPattern()), this));
    else
        setValidator(new QRegularExpressionValidator(QRegularExpression(m_format.typingPattern()), this));
    if (m_format.rightAligned())
        setAlignment(Qt::AlignRight);
    if (m_format.kind() == FieldFormat::Kind::Text || m_format.kind() == FieldFormat::Kind::Digits)
        setMaxLength(m_format.width());
    connect(this, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // Once the text is another, typing the shown one again is a new value.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &now) {
        if (now != m_shownText)
            m_shownValue.reset();
    });
}

QString FieldEdit::prompt() const
{
    for (const QLabel *label : window()->findChildren<QLabel *>())
        if (label->buddy() == this) {
            QString text = label->text();
            text.remove(QLatin1Char('&'));
            while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text;
        }
    return {};
}

void FieldEdit::showCuitMask(bool editing)
{
    // The dashes are there while typing; an empty CUIT shows blank.
    const QString current = text();
    QString digits = current;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (editing) {
        if (inputMask().isEmpty()) {
            setInputMask(QStringLiteral("99-99999999-9"));
            setText(digits);
        }
    } else if (digits.isEmpty()) {
        setInputMask(QString());
        setText(QString());
    }
}

void FieldEdit::fitWidth(int chars)
{
    const QString sample = m_format.widestSample(chars);
    fitWidthTo(sample.isEmpty() ? QString(chars, QLatin1Char('x')) : sample);
}

void FieldEdit::fitWidthTo(const QString &sample)
{
    QFont bold = font();
    bold.setBold(true);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The text and the cursor after it, the frame as the style draws it, and the
    // two pixels the line edit keeps on each side of its text.
    const QSize text(QFontMetrics(bold).horizontalAdvance(sample) + 2, QFontMetrics(bold).height());
    setFixedWidth(style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width() + 2 * 2);
}

void FieldEdit::setValue(const FieldValue &value)
{
    if (m_format.kind() == FieldFormat::Kind::Cuit) {
        const QString digits = std::get_if<QString>(&value) ? std::get<QString>(value) : QString();
        setInputMask(digits.isEmpty() && !hasFocus() ? QString() : QStringLiteral("99-99999999-9"));
        setText(digits);
        m_shownValue.reset();
        return;
    }
    m_shownText = m_format.display(value);
    setText(m_shownText);
    m_shownValue = value;
    m_shownText = text();
}

FieldFormat::Reading FieldEdit::reading() const
{
    if (m_shownValue && text() == m_shownText)
        return {m_shownValue, {}};
    return m_format.read(text(), m_type);
}

void FieldEdit::focusInEvent(QFocusEvent *event)
{
    if (m_format.kind() == FieldFormat::Kind::Cuit)
        showCuitMask(true);
    QLineEdit::focusInEvent(event);
    // The clerk overtypes the whole value, as in every entry of the system.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void FieldEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_format.kind() == FieldFormat::Kind::Cuit)
        showCuitMask(false);
}

} // namespace dvk
