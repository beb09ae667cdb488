#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace app {

// A small form of one or two text fields with a close button and "สร้าง": the new unit and new category
// dialogs. With requireAll "สร้าง" does nothing while a field is blank; without it the form closes with
// whatever was typed. The result is the trimmed texts in field order.
class IngredientPromptDialog : public QWidget {
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString hint;
    };
    IngredientPromptDialog(const QString &title, const QList<Field> &fields, bool requireAll,
                           const QString &confirmText = QStringLiteral("สร้าง"), bool withCancel = false,
                           QWidget *parent = nullptr);

    // Opens the form and yields the texts, or none when it was closed without them.
    static QCoro::Task<std::optional<QStringList>> ask(QWidget *context, QString title, QList<Field> fields,
                                                       bool requireAll, int width, bool withCancel = false);

    QList<QLineEdit *> fields() const { return _fields; }
    void confirm();

private:
    QList<QLineEdit *> _fields;
    bool _requireAll;
};

} // namespace app
