#pragma once

#include "app/catalogue/recipe_rules.h"
#include "app/kit/premium_page_wrapper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace app::catalogue {

// Opens the recipe editor of a saved item as a page above the one `from` is on; the page, or null
// when there is no navigator to show it on.
QWidget *openProductRecipeScreen(QWidget *from, QString productId, QString productName, QString picture);

// The recipes of one item, one per size, each a list of ingredient lines in base units.
class ProductRecipeScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    ProductRecipeScreen(QString productId, QString productName, QString picture, QWidget *parent = nullptr);

    const RecipeBook &book() const { return _book; }
    const std::vector<Json> &ingredients() const { return _ingredients; }
    const std::vector<Json> &units() const { return _units; }
    QString currentSize() const { return _currentSize; }
    bool isBusy() const { return _loading || _saving; }
    QString errorText() const { return _error; }

    QCoro::Task<> _load();
    // Saves the current size; true when the back end accepted it.
    QCoro::Task<bool> _save();
    QCoro::Task<> _addItem(std::optional<int> editIndex = std::nullopt);
    QCoro::Task<> _confirmDeleteItem(int index);
    QCoro::Task<> selectSize(QString key);
    // The back action: leaves at once without unsaved edits, else asks; "save" leaves only when every
    // size with unsaved edits was saved.
    QCoro::Task<> requestLeave();
    // A line from the dialog, put in the current size and marked unsaved.
    void applyLine(Json line, std::optional<int> editIndex);

signals:
    void leaving();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<bool> saveSize(QString key);
    void render();
    QWidget *lineCard(const Json &line, int index);

    QString _productId;
    QString _productName;
    QString _picture;
    RecipeBook _book;
    std::vector<Json> _ingredients;
    std::vector<Json> _units;
    QString _currentSize = QStringLiteral("normal");
    bool _loading = true;
    bool _saving = false;
    QString _error;

    QVBoxLayout *_column;
    QPushButton *_saveButton;
};

// The line dialog: ingredient (searchable, also beyond the first 100), unit, quantity and waste.
class RecipeLineDialog : public QWidget {
    Q_OBJECT
public:
    RecipeLineDialog(std::vector<Json> ingredients, std::vector<Json> units, std::optional<Json> line, QString sizeLabel,
                     QWidget *parent = nullptr);

    QString chosenIngredientId() const;
    void setSearchText(const QString &text);
    QCoro::Task<> searchNow();
    void confirm();

private:
    void rebuildIngredients();
    void rebuildUnits(const std::optional<QString> &unitId);
    std::optional<Json> chosenIngredient() const;
    std::optional<Json> chosenOption() const;

    std::vector<Json> _loaded;
    std::vector<Json> _found;
    std::vector<Json> _units;
    std::optional<Json> _current;
    std::vector<Json> _shown;
    std::vector<Json> _options;
    QLineEdit *_search;
    QComboBox *_ingredient;
    QComboBox *_unit;
    QLabel *_quantityLabel;
    QLineEdit *_quantity;
    QLineEdit *_waste;
    QLabel *_quantityError;
    QLabel *_wasteError;
    QLabel *_error;
    QTimer *_searchTimer;
};

} // namespace app::catalogue
