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
    FieldType type() const { return m_type; }

    void setValue(const FieldValue &value);
    // What the field holds now; nullopt when the typed text is not a value.
    std::optional<FieldValue> value() const;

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
};

} // namespace dvk
