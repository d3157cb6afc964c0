#pragma once

#include "FieldFormat.h"

#include <QLineEdit>
#include <optional>

namespace dvk {

// An entry field with an entry format: only what the format accepts can be
// typed, and the value is shown in the format's display form.
class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    FieldEdit(FieldFormat format, FieldType type, QWidget *parent = nullptr);

    const FieldFormat &format() const { return m_format; }
    // The text of the prompt whose buddy the field is, without its ":"; empty without one.
    QString prompt() const;
    FieldType type() const { return m_type; }

    void setValue(const FieldValue &value);
    // What the field holds now; nullopt when the typed text is not a value.
    // A value shown and left as it was reads back as itself, even where the
    // display rounds it (a rate of 1.125 shown as 1.13).
    std::optional<FieldValue> value() const { return reading().value; }
    FieldFormat::Reading reading() const;

    // Wide enough for `chars` characters of its widest content, also in the
    // bold type of the focus highlight; a long free text gets room for
    // `chars` average characters and scrolls past them.
    void fitWidth(int chars);
    void fitWidthTo(const QString &sample);

    // Changed by the clerk since the last time it was left (or marked so).
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showCuitMask(bool editing);

    FieldFormat m_format;
    FieldType m_type;
    bool m_changed = false;
    std::optional<FieldValue> m_shownValue;
    QString m_shownText;
};

} // namespace dvk
