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
// the boxes, and checks them, the file and where the focus went.
template <class Dialog>
void expectDateChecks(const DateCheckCase &c, Dialog &dialog, const std::function<bool()> &exported)
{
    ScriptedMessages script;
    for (const auto &[caption, answer] : c.asked)
        script.expect(QString::fromUtf8(caption), QString::fromLatin1(answer));
    dialog.exportButton()->click();
    ASSERT_EQ(script.shown().size(), c.asked.size());
    for (const dvk::MessageBoxRequest &m : script.shown())
        EXPECT_EQ(m.icon, dvk::MessageIcon::Information);
    if (*c.lastText) {
        EXPECT_EQ(script.shown().back().text, QString::fromUtf8(c.lastText));
    }
    EXPECT_EQ(exported(), c.exported);
    EXPECT_EQ(dialog.isVisible(), !c.exported);
    if (!c.exported) {
        EXPECT_EQ(QApplication::focusWidget(), dialog.toEdit());
    }
}
