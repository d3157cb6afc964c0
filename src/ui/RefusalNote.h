#pragma once

#include <QLabel>
#include <QPointer>

namespace dvk {

// Why an entry was refused, in a note just below the field. It stays until
// the clerk's next key or click, whatever the focus does meanwhile (a tooltip
// goes as soon as the focus comes back to the field). One note at a time.
class RefusalNote : public QLabel {
    Q_OBJECT
public:
    static void show(QWidget *field, const QString &why);
    // The note showing now, or nullptr.
    static RefusalNote *current();
    static void dismiss();

    QWidget *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RefusalNote(QWidget *field);
    void place();

    QPointer<QWidget> m_field;
};

} // namespace dvk
