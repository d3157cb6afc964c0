#pragma once

#include "Competence.h"
#include "FormWindow.h"
#include "ReceiptRules.h"
#include "ReceiptWindow.h"

#include <map>

class QLabel;
class QToolButton;

namespace dvk {

// The receipt form, `Sellados_ABM` for cars and `SelladosM_ABM` for
// motorcycles: the receipt rules shown in a window. The window binds its
// entries to the receipt buffer and passes every event to the rules.
class Sellados_ABM : public FormWindow, private ReceiptWindow {
    Q_OBJECT
public:
    Sellados_ABM(std::shared_ptr<Session> session, Competence competence, QWidget *parent = nullptr);
    ~Sellados_ABM() override;

    bool resizable() const override { return false; }

    ReceiptRules &rules() { return m_rules; }
    QWidget *control(ReceiptField field) const;
    QLabel *expiryMarker() const { return m_expiry; }
    QLabel *minimumMarker() const { return m_minimum; }
    QLabel *procedureName() const { return m_tramite; }

protected:
    bool begin(Request request) override;
    bool checkBeforeSave() override;
    Result write() override;
    void abandoned() override;
    QWidget *firstField() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What only the window can do for the rules.
    int ask(const OwnMessage &message) override;
    bool pickCategory() override;
    std::optional<QString> pickCuit(int party) override;
    void focusField(ReceiptField field) override;
    void redisplay() override;

    void build();
    FieldEdit *entry(ReceiptField field, FieldFormat format);
    QToolButton *lookupButton(ReceiptField field);
    void react(ReceiptField field);

    Competence m_competence;
    ReceiptRules m_rules;
    std::map<ReceiptField, QWidget *> m_controls;
    FieldEdit *m_name1 = nullptr;
    FieldEdit *m_name2 = nullptr;
    QLabel *m_expiry = nullptr;
    QLabel *m_minimum = nullptr;
    QLabel *m_tramite = nullptr;
    QLabel *m_categoryMinimum = nullptr;
    QLabel *m_copyPrice = nullptr;
    QLabel *m_party1 = nullptr;
    QLabel *m_party2 = nullptr;
};

} // namespace dvk
