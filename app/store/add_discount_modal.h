#pragma once

#include "app/store/discount_rules.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace app::store {

// The discount form: name, type, value, an optional period, the sizes, and the whole store or chosen
// products. Save hands the create body to the list screen and waits: the form closes only when the back
// end took the rule, so a refused save keeps what was typed.
class AddDiscountModal : public QWidget {
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<bool>(Json body)>;

    AddDiscountModal(SaveCallback save, Json products, Json masterProducts, QWidget *parent = nullptr);

    const DiscountDraft &draft() const { return _draft; }
    QCoro::Task<> save();
    QCoro::Task<> _requestClose();

protected:
    // The back action (Escape) asks before dropping what was typed.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> _pickDateTime(bool start);
    void renderProducts();
    void refreshPeriod();
    void refreshScope();

    SaveCallback _save;
    Json _products;
    Json _masterProducts;
    DiscountDraft _draft;
    int _source = 0;
    QString _productSearch;
    bool _saving = false;

    QLineEdit *_name;
    QLineEdit *_value;
    QComboBox *_type;
    QLabel *_nameError;
    QLabel *_valueError;
    QPushButton *_startField;
    QPushButton *_endField;
    QPushButton *_clearPeriod;
    QPushButton *_scopeAll;
    QPushButton *_scopeSpecific;
    QWidget *_allText;
    QWidget *_specificBox;
    QPushButton *_menuTab;
    QPushButton *_masterTab;
    QVBoxLayout *_productRows;
    QPushButton *_saveButton;
};

} // namespace app::store
