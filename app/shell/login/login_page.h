#pragma once

#include "app/shell/login/auth_step.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

namespace app {

class Card;
class KelvaroLoading;
class LoginPageState;
class ProgressRing;
class TextFieldController;

// The one page through which a user gets in: sign-in, registration, one-time code, recovery, new
// password and the owner-and-shop step. It draws LoginPageState and hands it the user's input.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLoaderMessage = QStringLiteral("กำลังเตรียม POS Plattera");

    explicit LoginPage(AuthStep step, QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginPageState *state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void fitCard();
    bool isCompact() const;
    void applyDensity();
    void focusFirstField();
    void buildStep();
    QWidget *buildHeader();
    QWidget *buildFields(AuthStep step);
    QWidget *buildCheckEmailFields();
    QWidget *buildOwnerAndShopFields();
    QWidget *_shopPhoneField();
    QWidget *buildGoogleSection(AuthStep step);
    QWidget *buildFooter(AuthStep step);
    void refreshMessageBox();
    void refreshOwnerAndShop();
    void submit();
    void openPos(const QString &brandId);
    void openOnboarding(const QString &brandId, bool replaceStack);

    // A labelled one-line field bound to `controller`; "next" moves on to the step's following field.
    QLineEdit *addField(QVBoxLayout *column, const QString &label, char16_t icon, TextFieldController &controller,
                        const QString &objectName, bool password = false);

    LoginPageState *_state;
    QScrollArea *_scroll;
    QScrollBar *_overlayBar;
    QVBoxLayout *_stepColumn = nullptr;
    QLabel *_logo = nullptr;
    bool _logoCompact = false;
    QWidget *_centre;
    Card *_card;
    QVBoxLayout *_cardLayout;
    QPointer<QWidget> _stepContent;
    AuthStep _builtStep;
    bool _built = false;

    // The parts of the current step that follow the state without a rebuild.
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QWidget *_messageHolder = nullptr;
    QPushButton *_primary = nullptr;
    ProgressRing *_primaryRing = nullptr;
    QList<QPointer<QWidget>> _busyDisabled;
    QList<QLineEdit *> _fields;
    QList<QPair<QLineEdit *, QAction *>> _passwordFields;
    QLineEdit *_shopPhone = nullptr;
    QPushButton *_suggestion = nullptr;
    QLabel *_suggestionNumber = nullptr;
    KelvaroLoading *_loader;
};

} // namespace app
