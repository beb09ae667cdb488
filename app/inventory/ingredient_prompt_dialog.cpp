/*
 * Asks for a few short texts in a modal and hands them to a waiting coroutine. ask() opens the
 * form and suspends; confirm() closes it with a JSON array of texts, while the close and cancel
 * buttons close it without a value. ask() tells the two apart by the array, so a blank text is
 * still an answer and not a cancel.
 */
#include "app/inventory/ingredient_prompt_dialog.h"

#include "app/core/field_limits.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/name_length.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

// Adds one line edit per field and records it in _fields in the same order, which later fixes the
// order of the result.
IngredientPromptDialog::IngredientPromptDialog(const QString &title, const QList<Field> &fields, bool requireAll,
                                               const QString &confirmText, bool withCancel, QWidget *parent)
    : QWidget(parent), _requireAll(requireAll)
{
    setObjectName(QStringLiteral("IngredientPromptDialog"));
    setFormGround(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(title, 18, QFont::Bold, AppColors::textPrimary), 1);
    auto *close = new IconTileButton(theme::MaterialIcons::close, AppColors::textSecondary, AppColors::surfaceMuted, 34);
    close->setRadius(17);
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    header->addWidget(close);
    layout->addLayout(header);
    for (const Field &field : fields) {
        layout->addWidget(fieldLabel(field.label));
        auto *edit = new QLineEdit;
        edit->setPlaceholderText(field.hint);
        capNameLength(edit);
        // Return in whichever field confirms the whole form, just as the button does.
        connect(edit, &QLineEdit::returnPressed, this, &IngredientPromptDialog::confirm);
        layout->addWidget(edit);
        _fields.append(edit);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (withCancel) {
        auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
        cancel->setProperty("variant", QStringLiteral("secondary"));
        connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        buttons->addWidget(cancel);
    }
    auto *create = new QPushButton(confirmText);
    create->setObjectName(QStringLiteral("PromptConfirm"));
    connect(create, &QPushButton::clicked, this, &IngredientPromptDialog::confirm);
    buttons->addWidget(create);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // first() needs a non-empty list. The focus is set on the next turn of the event loop, after
    // the constructor has finished, and the call is dropped if the edit is destroyed before then.
    if (!_fields.isEmpty())
        QTimer::singleShot(0, _fields.first(), [edit = _fields.first()] { edit->setFocus(); });
}

// Closes the form with its texts, or leaves it open at the first blank one when all are required.
// An entry of just spaces is trimmed to "": with requireAll it stops here, without it "" goes into
// the result.
void IngredientPromptDialog::confirm()
{
    Json texts = Json::array();
    for (QLineEdit *field : _fields) {
        const QString text = field->text().trimmed();
        if (_requireAll && text.isEmpty())
            return;
        texts.push_back(text.toStdString());
    }
    // The array has one entry per field, blank or not, so callers can read it by position.
    ResponsiveModal::pop(this, texts);
}

// The title and fields are taken by value because the coroutine suspends: references to a caller's
// temporaries could be dead by the time it resumes.
QCoro::Task<std::optional<QStringList>> IngredientPromptDialog::ask(QWidget *context, QString title,
                                                                    QList<Field> fields, bool requireAll, int width,
                                                                    bool withCancel)
{
    ModalBuilder builder = [title, fields, requireAll, withCancel]() -> QWidget * {
        return new IngredientPromptDialog(title, fields, requireAll, QStringLiteral("สร้าง"), withCancel);
    };
    const Json result = co_await showResponsiveModal(std::move(builder), context, width);
    if (!result.is_array())
        co_return std::nullopt;
    QStringList texts;
    // toStdString() in confirm() writes UTF-8 and fromStdString() reads it, so Thai text comes
    // back unchanged.
    for (const Json &text : result)
        texts.append(QString::fromStdString(text.get<std::string>()));
    co_return texts;
}

} // namespace app
