/*
 * Shows a red notice with a sign-in button while SessionLoss reports the session as ended, and
 * hides itself otherwise. The constructor builds the row once; after that follow() alone decides
 * text and visibility, run once at the end of construction and again on each endedChanged signal.
 */
#include "app/pos/session_ended_strip.h"

#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/session/session_loss.h"
#include "app/shell/session_lost_prompt.h"
#include "app/shell/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::pos {

SessionEndedStrip::SessionEndedStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SessionEndedStrip"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10); // its gap to the catalogue goes with it
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("SessionEndedBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background on the box; a bare rule would also reach the
    // labels and button inside it.
    box->setStyleSheet(QStringLiteral("#SessionEndedBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(PosColors::redPale.name(), PosColors::redBorder.name()));
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 8, 6);
    row->setSpacing(10);
    auto *icon = new QLabel(QString(QChar(ShellIcons::lock)));
    icon->setFont(theme::AppFonts::icon(20));
    icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PosColors::red.name()));
    row->addWidget(icon);
    _text = posText(QString(), 13, 600, PosColors::red);
    _text->setObjectName(QStringLiteral("SessionEndedText"));
    _text->setWordWrap(true);
    row->addWidget(_text, 1);
    QPushButton *signIn = posButton(QStringLiteral("เข้าสู่ระบบ"), PosButtonKind::Danger, 36);
    signIn->setObjectName(QStringLiteral("SessionEndedSignIn"));
    row->addWidget(signIn);
    connect(signIn, &QPushButton::clicked, this, [] { SessionLostPrompt::offerSignIn(); });
    connect(&SessionLoss::instance(), &SessionLoss::endedChanged, this, &SessionEndedStrip::follow);
    // Needed because the text starts empty and visibility is not yet decided: the session may have
    // ended before this strip was built.
    follow();
}

void SessionEndedStrip::follow()
{
    const bool ended = SessionLoss::instance().hasEnded();
    if (ended)
        _text->setText(SessionLostPrompt::signText() +
                       QStringLiteral(" · ยอดขายเก็บไว้ในเครื่องนี้ และจะส่งขึ้นระบบเมื่อเข้าสู่ระบบอีกครั้ง"));
    // Hiding the whole widget, not just the box, lets the parent layout close the gap as well.
    setVisible(ended);
}

} // namespace app::pos
