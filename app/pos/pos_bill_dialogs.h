#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// The sales screen's dialogs for held bills, cancellations and table merge and move. Each is a
// responsive modal over the screen; closing it without an answer counts as a refusal.
namespace app::pos {

struct PosConfirmSpec {
    char16_t icon = 0;
    QString title;
    QString subtitle; // under the title; none when empty
    QString text;
    QString refuse;  // closes with false
    QString confirm; // rose red; closes with true
    bool plainRefuse = false; // an outlined refuse button instead of a grey one
};

// A question with two answers; Enter confirms.
class PosConfirmDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;
    explicit PosConfirmDialog(const PosConfirmSpec &spec, QWidget *parent = nullptr);
    static QCoro::Task<bool> show(QWidget *context, PosConfirmSpec spec);
};

// "จัดการบิลพักค้าง": one or several held bills while the cart has lines. Closes with 1 ("พักบิลใหม่"), 2 (recall
// merged) or nothing.
class HeldBillChoiceDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;
    HeldBillChoiceDialog(int billCount, const QString &label, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<int>> show(QWidget *context, int billCount, QString label);
};

// The held bills, newest first, each with a delete icon and a choose button.
class PausedBillListDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kListHeight = 400;
    using DeleteHandler = std::function<QCoro::Task<bool>(Json)>;
    PausedBillListDialog(const Json &bills, bool merge, DeleteHandler onDelete, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<Json>> show(QWidget *context, Json bills, bool merge, DeleteHandler onDelete);
    // "เวลา HH:mm · ยอด ฿..." of one bill.
    static QString billLine(const Json &bill);

private:
    QCoro::Task<> askDelete(Json bill);
    DeleteHandler _onDelete;
    bool _deleting = false;
};

// The tables a table order can be merged into or moved to; closes with the chosen table.
class TableActionDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;
    static constexpr int kListHeight = 320;
    TableActionDialog(const QString &action, const Json &candidates, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<Json>> show(QWidget *context, QString action, Json candidates);
};

} // namespace app::pos
