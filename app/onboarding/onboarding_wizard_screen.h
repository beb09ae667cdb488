#pragma once

#include "app/onboarding/onboarding_catalogue.h"
#include "app/onboarding/step_cross_fade.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace app {

// A new store is set up in four steps from templates: store types, products, banners, number of tables.
// Confirming sends the choices; only when the back end takes them is the store marked as set up and the
// till opened. Route "/onboarding" (argument `brandId`, else the session's store).
class OnboardingWizardScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWizardScreen(QString brandId = QString(), QWidget *parent = nullptr);

    QCoro::Task<> _fetchTemplates();
    QCoro::Task<> _submitOnboarding();
    // The main button of the bottom bar.
    void pressMain();
    void goBack();

    QString brandId() const { return _brandId; }
    onboarding::OnboardingState &state() { return _state; }
    int currentStep() const { return _currentStep; }
    bool isLoading() const { return _isLoading; }
    bool isSubmitting() const { return _isSubmitting; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // The transient message at the bottom, "" when none shows.
    QString messageText() const;
    void toggleStoreType(qint64 typeId);
    void toggleProduct(qint64 productId);
    void render();
    onboarding::StepCrossFade *stepFade() const { return _stepFade; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildBottomBar();
    QWidget *buildStoreTypesStep();
    QWidget *buildProductsStep();
    QWidget *buildBannersStep();
    QWidget *buildTablesStep();
    void renderBars();
    void renderStoreTypes();
    void renderProducts();
    void renderBanners();
    void renderTables();
    void showMessage(const QString &text, const QColor &background, int durationMs);
    int stepWidth() const;
    void setTableCountText(const QString &text);

    QString _brandId;
    onboarding::OnboardingState _state;
    bool _isLoading = true;
    bool _isSubmitting = false;
    int _currentStep = 0;
    std::optional<QString> _errorMessage;

    QStackedWidget *_root;
    QPushButton *_back;
    QWidget *_badge;
    QLabel *_stepPill;
    QList<QWidget *> _segments;
    QWidget *_errorBanner;
    QLabel *_errorText;
    QStackedWidget *_steps;
    onboarding::StepCrossFade *_stepFade;
    QWidget *_bottomBar;
    QLabel *_barTitle;
    QLabel *_barSubtitle;
    QWidget *_barInfo;
    QLabel *_hint;
    QPushButton *_main;
    QLabel *_message;
    QTimer *_messageTimer;

    // Store types step
    QLabel *_typesCount;
    QWidget *_typesEmpty;
    QWidget *_typesGridBox;
    QGridLayout *_typesGrid;
    // Products step
    QLabel *_productsCount;
    QPushButton *_selectAll;
    QLineEdit *_search;
    QScrollArea *_categoryScroll;
    QHBoxLayout *_categoryRow;
    QStackedWidget *_productsBody;
    QGridLayout *_productsGrid;
    // Banners step
    QLabel *_bannersCount;
    QGridLayout *_bannersGrid;
    // Tables step
    QLineEdit *_tableCountField;
    QHBoxLayout *_chipsRow;
    QLabel *_previewTitle;
    QGridLayout *_previewGrid;
    QLabel *_summaryTypes;
    QLabel *_summaryProducts;
    QLabel *_summaryTables;
};

} // namespace app
