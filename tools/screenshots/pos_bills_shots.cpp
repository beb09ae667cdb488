// The sales screen's held-bill list, cancel confirmation and merge/move target dialog (subfolder "pos/"),
// each opened over a page the way the screen opens it.
#include "tools/screenshots/shots.h"

#include "app/pos/pos_bill_dialogs.h"
#include "app/pos/pos_screen_view.h"

namespace {

using shots::Shot;

// Opens the dialogs over the page it is given, as the sales screen does.
class PageView : public app::pos::PosScreenView {
public:
    // Keeps only a plain pointer to the page and does not own it, so the page has to outlive this
    // view.
    explicit PageView(QWidget *page) : _page(page) {}
    // Toasts are dropped, so only the dialog appears over the page.
    void showPosToast(const QString &, bool) override {}
    QWidget *dialogContext() override { return _page; }

private:
    QWidget *_page;
};

// An empty widget inside the app frame, so each dialog is pictured over a blank page.
QWidget *page()
{
    return shots::appWith([] { return new QWidget; });
}

Json heldBills()
{
    Json bills = Json::array();
    // Three parallel arrays joined by index, so each needs as many entries as the loop has rounds.
    // They run from newest to oldest: bill-0 is from 06:45 UTC and bill-2 from 03:02.
    const char *labels[] = {"พักบิล 3", "พักบิล 2", "พักบิล 1"};
    const char *times[] = {"2026-12-14T06:45:00Z", "2026-12-14T05:10:00Z", "2026-12-14T03:02:00Z"};
    const double totals[] = {245, 1280.5, 90};
    for (int i = 0; i < 3; ++i)
        bills.push_back({{"id", "bill-" + std::to_string(i)}, {"table_label", labels[i]}, {"created_at", times[i]},
                         {"total_price", totals[i]}, {"status", "paused"}});
    return bills;
}

Json freeTables()
{
    Json tables = Json::array();
    // Table 2 is left out, so the numbers have a gap as they would when a table is taken. Number 3
    // becomes id "table-3" with the label "3" as a string.
    for (int i : {1, 3, 4, 5, 6, 7, 8})
        tables.push_back({{"id", "table-" + std::to_string(i)}, {"label", std::to_string(i)}});
    return tables;
}

QList<Shot> posBillShots()
{
    const QString folder = QStringLiteral("pos");
    return {
        Shot{QStringLiteral("held_bill_list"), {1280, 720}, page,
             [](QWidget *root) {
                 // The callback is a coroutine that answers false at once. It captures nothing, so
                 // it holds no references that could expire while the dialog is open.
                 app::pos::PausedBillListDialog::show(root, heldBills(), false,
                                                      [](Json) -> QCoro::Task<bool> { co_return false; });
             },
             600, folder},
        Shot{QStringLiteral("cancel_order_confirmation"), {1280, 720}, page,
             [](QWidget *root) {
                 // Static so that the view outlives this action, since the confirmation may still
                 // be using it after the call returns. A later run replaces it with a view of the
                 // new page.
                 static std::unique_ptr<PageView> view;
                 view = std::make_unique<PageView>(root);
                 view->confirmCancelOrder();
             },
             600, folder},
        Shot{QStringLiteral("table_move_target"), {1280, 720}, page,
             [](QWidget *root) { app::pos::TableActionDialog::show(root, QStringLiteral("move"), freeTables()); }, 600,
             folder},
        Shot{QStringLiteral("table_merge_target_narrow"), {600, 720}, page,
             [](QWidget *root) {
                 // Has the same id and label shape as freeTables(), here with just two tables to
                 // choose from.
                 Json occupied = Json::array({Json{{"id", "table-5"}, {"label", "5"}}, Json{{"id", "table-8"}, {"label", "8"}}});
                 app::pos::TableActionDialog::show(root, QStringLiteral("merge"), occupied);
             },
             600, folder},
        Shot{QStringLiteral("held_bill_choice"), {1280, 720}, page,
             [](QWidget *root) { app::pos::HeldBillChoiceDialog::show(root, 1, QStringLiteral("พักบิล 2")); }, 600,
             folder},
    };
}

// This list shares the "pos" folder with the sales screen shots, so names must stay distinct
// across both lists.
const ::shots::ShotRegistrar posBillScreens(posBillShots);

} // namespace
