/*
 * Creates a field's error line hidden and later sets its text and visibility together from one
 * optional reason.
 */
#include "app/kit/field_error.h"

#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"

#include <QLabel>

namespace app {

QLabel *fieldErrorLabel(const QString &objectName)
{
    QLabel *label = textLabel(QString(), 12, QFont::Normal, theme::AppColors::error);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showFieldError(QLabel *label, const std::optional<QString> &reason)
{
    if (!label)
        return;
    label->setText(reason.value_or(QString()));
    // Visibility follows the optional, not the text: a present but empty reason still shows the
    // line.
    label->setVisible(bool(reason));
}

} // namespace app
