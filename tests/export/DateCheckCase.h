#pragma once

#include "ScriptedMessages.h"

#include <QApplication>
#include <QPushButton>
#include <functional>
#include <utility>
#include <vector>

// One run of an export dialog's date checks: the dates typed, the boxes the
// clerk meets with the answer given to each, and whether a file came of it.
struct DateCheckCase {
    const char *name;
    const char *from;
    const char *to;
    std::vector<std::pair<const char *, const char *>> asked;   // caption, answer
    const char *lastText;                                        // of the last box; "" not checked
    bool exported;
};

// Presses the dialog's export button with the dates already typed, answers
// the boxes, and checks them, the file and where the focus went. `told`:
// the caption of the box a dialog shows once the file is written, if any.
template <class Dialog>
void expectDateChecks(const DateCheckCase &c, Dialog &dialog, const std::function<bool()> &exported,
                      const char *told = nullptr)
{
    ScriptedMessages script;
    for (const auto &[caption, answer] : c.asked)
        script.expect(QString::fromUtf8(caption), QString::fromLatin1(answer));
    const bool tells = told && c.exported;
    if (tells)
        script.expect(QString::fromUtf8(told), 1);
    dialog.exportButton()->click();
    ASSERT_EQ(script.shown().size(), c.asked.size() + (tells ? 1 : 0));
    for (const dvk::MessageBoxRequest &m : script.shown())
        EXPECT_EQ(m.icon, dvk::MessageIcon::Information);
    if (*c.lastText) {
        EXPECT_EQ(script.shown()[qsizetype(c.asked.size()) - 1].text, QString::fromUtf8(c.lastText));
    }
    EXPECT_EQ(exported(), c.exported);
    EXPECT_EQ(dialog.isVisible(), !c.exported);
    if (!c.exported) {
        EXPECT_EQ(QApplication::focusWidget(), dialog.toEdit());
    }
}
