#pragma once

#include "app/pos/cart_panel.h"
#include "app/pos/pos_screen_view.h"
#include "app/pos/pos_tour_targets.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace app::pos {

class MobileBottomCart;
class PosNotices;
class PosScreenState;
class PosTopBar;
class ProductGrid;
class TableList;

// The sales screen a cashier works in: the top bar, the catalogue or the tables, the cart panel beside
// them on a wide window, or the bottom cart and its sheet on a narrow one. All it shows comes from its
// state object, redrawn on every change of it; every control calls into the state.
class PosScreen : public QWidget, public PosScreenView {
    Q_OBJECT
public:
    struct Options {
        bool checkSession = true; // no session at start: to the login page
    };

    explicit PosScreen(const QString &brandId, QWidget *parent = nullptr);
    PosScreen(const QString &brandId, Options options, QWidget *parent = nullptr);
    ~PosScreen() override;

    // What the menu button of the top bar opens (the navigation drawer), installed by the shell.
    using DrawerOpener = std::function<void(QWidget *screen, const QString &brandId)>;
    static void setDrawerOpener(DrawerOpener opener);

    PosScreenState *state() const { return _state; }
    PosNotices *notices() const { return _notices; }
    PosTopBar *topBar() const { return _topBar; }
    ProductGrid *productGrid() const { return _grid; }
    TableList *tableList() const { return _tableList; }
    CartPanel *cartPanel() const { return _cartPanel; }
    MobileBottomCart *bottomCart() const { return _bottomCart; }
    CartPanel *sheetPanel() const { return _sheetPanel; }
    bool wideLayout() const { return _wide; }
    const PosTourTargets &tourTargets() const { return _tourTargets; }
    // The cart's bounce: its scale eases to 1.03 (the bottom cart 1.05) and back, 150 ms each way.
    QVariantAnimation *cartBounce() const { return _bounce; }

    // The categories and products the catalogue shows (toppings sold alone included).
    Json categoriesShown() const;
    // Into the state's list (and the screen's own copy of the toppings sold alone): valid until the
    // catalogue changes, when the screen filters it again.
    std::vector<const Json *> productsShown();
    CartPanelInputs cartInputs(bool inSheet);

    void _handleBarcodeScan(const QString &code);
    QCoro::Task<> _openTableSelector();
    QCoro::Task<> _showTableQrModal(Json table);
    QCoro::Task<> _showSplitBillDialog();
    QCoro::Task<> _showMobileCartModal();

    // PosScreenView
    void showPosToast(const QString &message, bool isSuccess) override;
    void showTopNotification(quint32 argb, char16_t icon, const QString &message) override;
    void hideTopNotification() override;
    QCoro::Task<std::optional<QString>> showProductOptionsDialog(Json product, Json groups,
                                                                 std::optional<QString> initialNote) override;
    QCoro::Task<std::optional<QString>> showVariantDialog(Json product) override;
    QCoro::Task<std::optional<Json>> showToppingDialog(Json toppingOptions, Json working) override;
    QCoro::Task<std::optional<bool>> askKeepTableOnSwitch(Json group) override;
    QWidget *dialogContext() override { return this; }

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();
    void setBounce(bool bouncing);
    QCoro::Task<> checkSession();
    QCoro::Task<> removeItem(int index, bool inSheet);

    Options _options;
    PosTourTargets _tourTargets;
    PosScreenState *_state;
    PosNotices *_notices;
    QWidget *_content;
    QHBoxLayout *_row;
    QVBoxLayout *_leftColumn;
    QWidget *_leftCard;
    PosTopBar *_topBar;
    QStackedLayout *_leftStack;
    ProductGrid *_grid;
    TableList *_tableList;
    CartPanel *_cartPanel;
    MobileBottomCart *_bottomCart;
    QPointer<CartPanel> _sheetPanel;
    bool _wide = true;
    bool _started = false;
    // The catalogue as last filtered, and what it was filtered for.
    std::vector<const Json *> _shownProducts;
    Json _shownToppings = Json::array();
    QString _shownKey;
    quint64 _catalogueGeneration = 0;
    QTimer _pictureRefresh;
    QVariantAnimation *_bounce;
    QPointer<QWidget> _bounceTarget;
};

} // namespace app::pos
