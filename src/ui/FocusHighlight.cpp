#include "FocusHighlight.h"

#include "FocusFrame.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace dvk {

FocusHighlight::FocusHighlight(QObject *parent)
    : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusHighlight::focusChanged);
    // A window already open when the helper starts gets its highlight at once.
    if (QWidget *now = QApplication::focusWidget())
        focusChanged(nullptr, now);
}

FocusHighlight::~FocusHighlight()
{
    for (Lit &lit : m_lit)
        unlight(lit);
}

FocusHighlight *FocusHighlight::install(QApplication &app)
{
    if (auto *existing = app.findChild<FocusHighlight *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FocusHighlight(&app);
}

FocusHighlight::Kind FocusHighlight::kindOf(const QWidget *control)
{
    if (!control || control->isWindow())
        return Kind::Untouched;
    // Drop-down lists, completer lists and menus live in popups of their own.
    const Qt::WindowType windowType = control->window()->windowType();
    if (windowType == Qt::Popup || windowType == Qt::ToolTip)
        return Kind::Untouched;
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable() ? Kind::Full : Kind::FrameOnly;
    if (qobject_cast<const QAbstractItemView *>(control))
        return Kind::FrameOnly;
    // A text to read, the guide's page among them, keeps its colours and weights, as a list does.
    if (auto *text = qobject_cast<const QTextEdit *>(control); text && text->isReadOnly())
        return Kind::FrameOnly;
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)
        || qobject_cast<const QTextEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control)
        || qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return Kind::Full;
    if (qobject_cast<const QPushButton *>(control) || qobject_cast<const QToolButton *>(control))
        return Kind::Button;
    return Kind::Untouched;
}

QWidget *FocusHighlight::scopeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow *>(w) || w->isWindow())
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

QWidget *FocusHighlight::highlighted(const QWidget *widget) const
{
    const QWidget *scope = scopeOf(widget);
    for (const Lit &lit : m_lit) {
        if (lit.scope && lit.scope == scope)
            return lit.control;
    }
    return nullptr;
}

const FocusHighlight::Lit *FocusHighlight::find(const QWidget *control) const
{
    for (const Lit &lit : m_lit) {
        if (control && lit.control == control)
            return &lit;
    }
    return nullptr;
}

QWidget *FocusHighlight::frameFor(const QWidget *control) const
{
    const Lit *lit = find(control);
    return lit ? lit->frame.data() : nullptr;
}

QWidget *FocusHighlight::markerFor(const QWidget *control) const
{
    const Lit *lit = find(control);
    return lit ? lit->marker.data() : nullptr;
}

void FocusHighlight::focusChanged(QWidget *, QWidget *now)
{
    forgetDestroyed();
    // Focus leaving the application leaves every window as it is.
    if (!now)
        return;
    QWidget *scope = scopeOf(now);
    auto same = std::find_if(m_lit.begin(), m_lit.end(), [&](const Lit &l) { return l.scope == scope; });
    if (same != m_lit.end()) {
        if (same->control == now)
            return;
        unlight(*same);
        m_lit.erase(same);
    }
    if (kindOf(now) == Kind::Untouched || !now->isVisible())
        return;
    light(now, scope);
}

void FocusHighlight::light(QWidget *control, QWidget *scope)
{
    Lit lit;
    lit.scope = scope;
    lit.control = control;

    const Kind kind = kindOf(control);
    if (kind == Kind::Full || kind == Kind::Button) {
        // Only the entry part of a combo turns yellow; its list keeps its colours.
        QWidget *target = control;
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
            target = combo->lineEdit();
        lit.painted = target;
        lit.palette = target->palette();
        lit.font = target->font();
        lit.ownPalette = target->testAttribute(Qt::WA_SetPalette);
        lit.ownFont = target->testAttribute(Qt::WA_SetFont);
        lit.autoFill = target->autoFillBackground();

        QPalette palette = lit.palette;
        palette.setColor(QPalette::Base, fillColour());
        palette.setColor(QPalette::Button, fillColour());
        if (qobject_cast<QCheckBox *>(target) || qobject_cast<QRadioButton *>(target)) {
            // Their background is the window colour, painted only when asked.
            palette.setColor(QPalette::Window, fillColour());
            target->setAutoFillBackground(true);
        }
        target->setPalette(palette);
        if (kind == Kind::Full) {
            QFont font = lit.font;
            font.setWeight(QFont::Bold);
            target->setFont(font);
        }
    }

    // A splitter would take any new child for a pane of its own.
    QWidget *parent = control->parentWidget();
    if (parent && !qobject_cast<QSplitter *>(parent)) {
        lit.frame = new FocusFrame(parent);
        auto *marker = new QLabel(QStringLiteral(u"\u00BB"), parent);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->setFocusPolicy(Qt::NoFocus);
        QPalette markerPalette = marker->palette();
        markerPalette.setColor(QPalette::WindowText, markerColour());
        marker->setPalette(markerPalette);
        marker->adjustSize();
        lit.marker = marker;
    }

    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, &FocusHighlight::controlDestroyed, Qt::UniqueConnection);
    m_lit.push_back(lit);
    place(m_lit.back());
}

void FocusHighlight::place(const Lit &lit)
{
    if (!lit.control)
        return;
    const QRect g = lit.control->geometry();
    if (lit.frame) {
        lit.frame->setGeometry(g.adjusted(-frameMargin, -frameMargin, frameMargin, frameMargin));
        lit.frame->stackUnder(lit.control);
        lit.frame->show();
    }
    if (lit.marker) {
        lit.marker->move(g.left() - markerOffset, g.top());
        lit.marker->raise();
        lit.marker->show();
    }
}

void FocusHighlight::unlight(Lit &lit)
{
    if (QWidget *t = lit.painted) {
        // An inherited palette or font must stay inherited: an empty one gives that back.
        t->setPalette(lit.ownPalette ? lit.palette : QPalette());
        t->setFont(lit.ownFont ? lit.font : QFont());
        t->setAutoFillBackground(lit.autoFill);
    }
    if (QWidget *c = lit.control) {
        c->removeEventFilter(this);
        disconnect(c, &QObject::destroyed, this, &FocusHighlight::controlDestroyed);
    }
    discard(lit);
    lit = Lit();
}

void FocusHighlight::discard(Lit &lit)
{
    // Qt may be walking the parent's children (hiding a window, a maximized
    // MDI child giving way to another): they go once that walk is over.
    for (QWidget *w : {static_cast<QWidget *>(lit.frame.data()), static_cast<QWidget *>(lit.marker.data())}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
}

void FocusHighlight::controlDestroyed(QObject *control)
{
    // A widget tells of its end before its guards clear: nothing of it may be touched.
    auto it = std::find_if(m_lit.begin(), m_lit.end(), [&](const Lit &l) { return l.control.data() == control; });
    if (it == m_lit.end())
        return;
    discard(*it);
    m_lit.erase(it);
}

void FocusHighlight::forgetDestroyed()
{
    // A control or window that has gone takes nothing to restore, only its drawing.
    auto gone = [](const Lit &l) { return !l.control || !l.scope; };
    for (Lit &lit : m_lit) {
        if (gone(lit)) {
            lit.painted = nullptr;
            unlight(lit);
        }
    }
    m_lit.erase(std::remove_if(m_lit.begin(), m_lit.end(), gone), m_lit.end());
}

bool FocusHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        for (const Lit &lit : m_lit) {
            if (lit.control == watched)
                place(lit);
        }
        break;
    case QEvent::Hide:
        // Hidden with its window, it comes back with it, frame and marker too.
        if (auto *control = qobject_cast<QWidget *>(watched); control && !control->isHidden())
            break;
        [[fallthrough]];
    case QEvent::ParentAboutToChange: {
        auto it = std::find_if(m_lit.begin(), m_lit.end(), [&](const Lit &l) { return l.control == watched; });
        if (it != m_lit.end()) {
            unlight(*it);
            m_lit.erase(it);
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dvk
